// The floors: bare Qt doing the least each measured step needs.
//   click PACK NAME N   a QLabel showing the pack's next picture, decoded beforehand
//   load PACK NAME N    reading the pack and decoding its pictures with QImage
//   web PAGE IDLE_S     one web view loading the page (the start's floor)
//   frames PAGE N       one web view appending to the page as the program's
//                       frames bench does (see BenchFrames.h)
//   playbin FILE S      the media framework's own player showing FILE scaled to
//                       800x600 in an X window: the time to its first picture,
//                       and its CPU over S seconds of play
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QTimer>
#include <QWebEngineView>

#include "BenchFrames.h"
#include "BenchProbe.h"
#include "data/CExtractFiles.h"

using namespace Qt::StringLiterals;
using namespace BenchProbe;

namespace {

// The pictures' places in the pack, read before anything is timed.
QList<FileInfo> Pictures(const QString& pack)
{
    QList<FileInfo> list, out;
    CExtractFiles(pack).ReadList(list);
    for (const FileInfo& f : std::as_const(list))
        if (!f.IsFolder() && f.m_strName.endsWith(u".jpg"_s, Qt::CaseInsensitive)) out << f;
    return out;
}

// Some packs' ".jpg" pictures are of another format, found by their content.
QImage Decode(const QByteArray& bytes)
{
    QImage img = QImage::fromData(bytes, "JPG");
    return img.isNull() ? QImage::fromData(bytes) : img;
}

int Load(const QString& pack, const QString& name, int reps)
{
    const QList<FileInfo> pictures = Pictures(pack);
    if (pictures.isEmpty()) return 1;
    for (int rep = 0; rep <= reps; ++rep) {
        RunFor(20);
        const double t0 = NowMs();
        QFile file(pack);
        if (!file.open(QIODevice::ReadOnly)) return 1;
        const QByteArray all = file.readAll();
        QList<QImage> images;
        for (const FileInfo& f : pictures) images << Decode(all.mid(f.m_nOffset, f.m_nSize));
        const double t = NowMs() - t0;
        if (images.last().isNull()) return 1;
        if (rep > 0) Emit(u"floor.load."_s + name, t);
    }
    return 0;
}

int Click(const QString& pack, const QString& name, int reps)
{
    QList<QPixmap> pixmaps;
    {
        QFile file(pack);
        if (!file.open(QIODevice::ReadOnly)) return 1;
        const QByteArray all = file.readAll();
        for (const FileInfo& f : Pictures(pack))
            pixmaps << QPixmap::fromImage(Decode(all.mid(f.m_nOffset, f.m_nSize)));
    }
    if (pixmaps.size() < 2) return 1;
    PaintProbe probe;
    QWidget host;
    host.resize(1013, 604);
    QLabel label(&host);
    label.setGeometry(0, 2, 800, 600);
    label.setPixmap(pixmaps[0]);
    host.show();
    if (probe.WaitPainted([&] { return &label; }) < 0) return 1;
    for (int rep = 0; rep <= reps; ++rep) {
        for (int i = 1; i < pixmaps.size(); ++i) {
            RunFor(10);
            probe.Reset();
            const double t0 = NowMs();
            label.setPixmap(pixmaps[(rep + i) % pixmaps.size()]);
            const double painted = probe.WaitPainted([&] { return &label; });
            if (painted < 0) return 1;
            if (rep > 0) Emit(u"floor.click."_s + name, painted - t0);
        }
    }
    return 0;
}

int Web(int argc, char** argv, const QString& page, int idleMs)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(1017, 688);
    bool reported = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&](bool ok) {
        if (!ok || reported) return;
        reported = true;
        ReportStart(u"floorstart"_s, 2000, idleMs);
        app.quit();
    });
    view.show();
    view.load(QUrl::fromLocalFile(page));
    app.exec();
    return reported ? 0 : 1;
}

int Frames(int argc, char** argv, const QString& page, int reps)
{
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(1000, 600);
    view.show();
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&](bool ok) { loaded = ok; });
    return BenchFrames::Measure(
        view.page(),
        [&] {
            loaded = false;
            view.load(QUrl::fromLocalFile(page));
            return SpinUntil([&] { return loaded; }, 60000);
        },
        u"floor.frames."_s, reps);
}

int Playbin(const QString& file, int seconds)
{
    QProcess gst;
    gst.setProcessChannelMode(QProcess::SeparateChannels);
    gst.setReadChannel(QProcess::StandardOutput);
    const double started = NowMs();
    gst.start(u"gst-launch-1.0"_s,
              {u"playbin"_s, u"uri="_s + QUrl::fromLocalFile(file).toString(),
               u"video-sink=videoconvert ! videoscale ! video/x-raw,width=800,height=600 ! "
               "ximagesink"_s});
    if (!gst.waitForStarted()) return 1;
    // Its first picture is in its window once it has prerolled (it says so on
    // its standard output): from its start, as the program's first lesson is
    // measured from its opening in a program that has not played one yet.
    QByteArray said;
    const bool prerolled = SpinUntil(
        [&] {
            said += gst.readAllStandardOutput();
            return said.contains("PREROLLED") || gst.state() != QProcess::Running;
        },
        120000);
    if (prerolled && said.contains("PREROLLED"))
        Emit(u"floor.lesson.first_picture_ms"_s, NowMs() - started);
    // Past its start, as the program's is measured once its lesson moves.
    RunFor(1500);
    const double from = CpuS(QString::number(gst.processId()));
    RunFor(seconds * 1000);
    const double to = CpuS(QString::number(gst.processId()));
    const bool ran = gst.state() == QProcess::Running && from >= 0 && to >= 0;
    gst.kill();
    gst.waitForFinished();
    if (!ran) return 1;
    Emit(u"floor.lesson.cpu_s"_s, to - from);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == u"web"_s && argc > 3)
        return Web(argc, argv, QString::fromLocal8Bit(argv[2]), atoi(argv[3]) * 1000);
    if (mode == u"frames"_s && argc > 3)
        return Frames(argc, argv, QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    if (mode == u"playbin"_s && argc > 3) {
        QCoreApplication app(argc, argv);
        return Playbin(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    }
    if (argc < 5) {
        qWarning(
            "usage: quillon-bench-floor click|load PACK NAME N | web PAGE IDLE_S | frames PAGE N"
            " | playbin FILE S");
        return 2;
    }
    QApplication app(argc, argv);
    const QString pack = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    const int reps = atoi(argv[4]);
    if (mode == u"load"_s) return Load(pack, name, reps);
    if (mode == u"click"_s) return Click(pack, name, reps);
    return 2;
}

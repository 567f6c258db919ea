// Quillon's side of the benchmarks. Modes (the app folder is the folder of
// this program, as for the program itself):
//   prepare       writes the photo question's pack (10 photographs)
//   start IDLE_S [NAME]
//                 starts as the program does; reports when the home page has
//                 loaded, then closes the window as the learner does and
//                 reports the exit (NAME names the keys; "start" by default)
//   engine N      N question loads and clicks straight on the engine
//   player N      N question loads through the exercise player
//   memory N      N question loads through the player, resident memory after 100 and N
//   pages NAME MB a page of the data folder with 20 pictures and 20 requests
//                 of one file of MB MiB (0: the page's own background picture),
//                 each with its own query: the longest the interface thread
//                 went without turning its loop until all had ended, and the
//                 largest resident set
//   lesson FILE S the first lesson, its file replaced by FILE, played from the
//                 lesson list: the time from its opening to its first picture
//                 and the interface thread's longest gap meanwhile, the CPU
//                 over S seconds of its play, then the interface thread's
//                 longest gap over S seconds more
//   openings N    N openings of the lessons one after another, as the next
//                 and jump buttons open them: resident memory after 10 and N
//   frames N      a page of the data folder appending 2000 paragraphs beside
//                 20 and 200 frames, then 200 frames in one markup (N runs)
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>
#include <algorithm>

#include "AppMainWindow.h"
#include "BenchFrames.h"
#include "BenchProbe.h"
#include "HtmlViewTester.h"
#include "QuestionHost.h"
#include "TestClickScript.h"
#include "TestQuestion.h"
#include "app/CExerPlayDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CKM.h"
#include "data/CPackWriter.h"
#include "data/CTM.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "engine/CFrame.h"
#include "engine/CFrameMgr.h"
#include "engine/CreateTM.h"
#include "platform/base/AppPaths.h"
#include "platform/base/MsgBox.h"
#include "platform/media/MediaGraph.h"
#include "platform/media/VideoPane.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"
#include "scripts/CQuestionDesc.h"
#include "video/CVideoDlg.h"
#include "video/CVideoPlayDlg.h"

using namespace Qt::StringLiterals;
using namespace BenchProbe;

namespace {

// The photo question takes the place of a question near the end of the bank,
// played by the test click script: a press in its method-1 region steps on.
constexpr int kPhoto = 1399;
constexpr int kPhotoFrames = 10;
// 1003 closes the application with a click on the close button of its one step.
constexpr int kPlain = 1003;
const QPoint kPlainClose(787, 12);

// 1040 has the demo bank's largest pictures; it is loaded, not clicked through.
constexpr int kLarge = 1040;

struct Question {
    int number;
    QString name;
    bool clicked;
};
const QList<Question> kQuestions = {
    {kPlain, u"1003"_s, true}, {kPhoto, u"photo"_s, true}, {kLarge, u"1040"_s, false}};

// A photograph as a camera would give it: smooth light with fine grain, so
// the JPEG is as large and as slow to decode as a real screenshot of a photo.
QByteArray Photo(int seed)
{
    QImage img(CQuestionDesc::kFrameWidth, CQuestionDesc::kFrameHeight, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng.bounded(48));
            line[x] = qRgb((x * 255 / img.width() + n + seed * 20) & 255,
                           (y * 255 / img.height() + n) & 255, ((x + y) / 6 + n) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG", 92);
    return bytes;
}

int Prepare()
{
    QList<int> hints(kPhotoFrames, 1);
    CPackWriter pack;
    pack.AddFile(u"course.ini"_s, TestQuestion::FrameFile(hints));
    const QStringList names = TestQuestion::Pictures(kPhotoFrames);
    for (int i = 0; i < names.size(); ++i) pack.AddFile(names[i], Photo(i));
    const QString path = AppPaths::executableDir() + u"/dat/tmdb/%1.dat"_s.arg(kPhoto);
    if (!pack.WriteToFile(path)) {
        qWarning("cannot write %s", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}

CTM* Record(int number)
{
    for (CTM* tm : std::as_const(Globals::m_arrTM))
        if (tm->m_nID == number) return tm;
    return nullptr;
}

// The main window on the app folder, as the program shows it.
CQuillonDlg* OpenMain()
{
    CQuillonDlg* main = AppMainWindow::Open(AppPaths::executableDir());
    if (!main) return nullptr;
    TestClickScript::Register(kPhoto);
    for (const Question& q : kQuestions) {
        if (!Record(q.number)) {
            qWarning("the course has no question %d", q.number);
            return nullptr;
        }
    }
    return main;
}

// Ends the running question as the player does.
void EndRun()
{
    delete Globals::m_pCurrentFrameMgr;
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
}

QWidget* CurrentFrame()
{
    return Globals::m_pCurrentFrame;
}

// The frame shown after a click on from, once one is.
std::function<QWidget*()> NextAfter(QWidget* from)
{
    return [from]() -> QWidget* {
        return Globals::m_pCurrentFrame != from ? Globals::m_pCurrentFrame : nullptr;
    };
}

int Engine(int reps)
{
    if (!OpenMain()) return 1;
    PaintProbe probe;
    QuestionHost host;
    if (!host.Open()) return 1;
    for (int rep = 0; rep < reps; ++rep) {
        for (const Question& q : kQuestions) {
            EndRun();
            RunFor(20);
            probe.Reset();
            const double t0 = NowMs();
            CFrameMgr* script = CreateTM(&host, 0, 2, 1, q.number);
            Globals::m_pCurrentFrameMgr = script;
            if (!script) return 1;
            script->SetOwner(&host);
            script->StartQuestion();
            const double painted = probe.WaitPainted(CurrentFrame);
            if (painted < 0) return 1;
            if (rep > 0) Emit(u"engine.load."_s + q.name, painted - t0);
            if (!q.clicked) continue;

            // Every step of the question by a real click.
            const QPoint at = q.number == kPlain ? kPlainClose : TestClickScript::kMethod1.center();
            const int frames = script->m_nFrameCount;
            for (int step = 1; step < frames; ++step) {
                RunFor(10);
                QWidget* from = Globals::m_pCurrentFrame;
                probe.Reset();
                const double c0 = NowMs();
                QTest::mouseClick(from, Qt::LeftButton, {}, at);
                const double shown = probe.WaitPainted(NextAfter(from));
                if (shown < 0) {
                    qWarning("question %d: frame %d did not step on", q.number, step);
                    return 1;
                }
                if (rep > 0) Emit(u"engine.click."_s + q.name, shown - c0);
            }
        }
    }
    EndRun();
    return 0;
}

// Whether the player's page shows the requirement of the question n.
bool PageShows(CExerPlayDlg* player, const QString& prefix)
{
    const QVariant text = HtmlViewTester::evaluate(
        player->View(),
        u"(function(){var e=document.getElementById('tmdesc');return e?e.innerText:'';})()"_s, 300);
    return text.toString().startsWith(prefix);
}

// Loads position n of the play list; the times to its first frame and to its
// requirement in the page, or false.
bool PlayerLoad(CExerPlayDlg* player, PaintProbe& probe, int n, double& frame, double& page)
{
    const QString prefix = player->m_arrPlayList[n - 1]->m_strNo + u'.';
    probe.Reset();
    const double t0 = NowMs();
    player->LoadQuestion(n);
    const double painted = probe.WaitPainted(CurrentFrame);
    if (painted < 0 || !SpinUntil([&] { return PageShows(player, prefix); }, 10000)) return false;
    frame = painted - t0;
    page = NowMs() - t0;
    return true;
}

// The main window's exercise player, started on the list.
CExerPlayDlg* StartedPlayer(CQuillonDlg* main, const QList<CTM*>& list)
{
    CExerPlayDlg* player = main->m_pExerPlayDlg;
    player->ClearPlayList();
    for (CTM* tm : list) player->AddToPlayList(tm);
    Globals::m_bExerRunning = 1;
    player->ShowStarted(0);
    return player;
}

int Player(int reps)
{
    CQuillonDlg* main = OpenMain();
    if (!main) return 1;
    PaintProbe probe;
    QList<CTM*> list;
    for (const Question& q : kQuestions) list.append(Record(q.number));
    CExerPlayDlg* player = StartedPlayer(main, list);
    for (int rep = 0; rep < reps; ++rep) {
        for (int i = 0; i < kQuestions.size(); ++i) {
            RunFor(20);
            double frame = 0, page = 0;
            if (!PlayerLoad(player, probe, i + 1, frame, page)) return 1;
            if (rep == 0) continue;
            Emit(u"player.frame."_s + kQuestions[i].name, frame);
            Emit(u"player.page."_s + kQuestions[i].name, page);
        }
    }
    return 0;
}

int Memory(int loads)
{
    CQuillonDlg* main = OpenMain();
    if (!main) return 1;
    PaintProbe probe;
    // The first twenty questions of the bank, as a learner goes through them.
    QList<CTM*> list;
    for (CTM* tm : std::as_const(Globals::m_arrTM))
        if (tm->m_nID != kPhoto && list.size() < 20) list.append(tm);
    CExerPlayDlg* player = StartedPlayer(main, list);
    Emit(u"memory.rss_start_mb"_s, RssMb());
    for (int i = 1; i <= loads; ++i) {
        double frame = 0, page = 0;
        if (!PlayerLoad(player, probe, (i - 1) % player->m_arrPlayList.size() + 1, frame, page))
            return 1;
        if (i == 100) Emit(u"memory.rss_100_mb"_s, RssMb());
    }
    Emit(u"memory.rss_%1_mb"_s.arg(loads), RssMb());
    return 0;
}

int Pages(const QString& name, int megabytes)
{
    Globals::m_strAppDir = AppPaths::executableDir();
    QString picture = u"img/bg.jpg"_s;
    if (megabytes > 0) {
        picture = u".bench-pages.bin"_s;
        QFile file(Globals::DataPath(picture));
        // Not sparse: its bytes come from the disk's cache, as a real file's.
        const QByteArray block(1 << 20, 'x');
        if (!file.open(QIODevice::WriteOnly)) return 1;
        for (int i = 0; i < megabytes; ++i) file.write(block);
        file.close();
    }
    // Each request read to its end (a picture of no picture would be given
    // up at its first bytes); the title tells when all twenty have ended.
    const QString script =
        u"<script>var ended = 0; for (var i = 0; i < 20; ++i) { var x = new XMLHttpRequest();"
        " x.open('GET', '%1?n=' + i); x.responseType = 'arraybuffer';"
        " x.onloadend = function() { if (++ended == 20) document.title = 'ended'; };"
        " x.send(); }</script>"_s.arg(picture);
    QString body;
    for (int i = 0; i < 20; ++i)
        body += u"<img src=\"%1?n=%2\" width=\"20\" height=\"20\">"_s.arg(picture).arg(i);
    const QString page = Globals::DataPath(u".bench-pages.htm"_s);
    if (!HtmlPage::write(page, u"<html><body>%1%2</body></html>"_s.arg(body, script))) return 1;

    HtmlView view;
    view.resize(1000, 600);
    view.show();
    // Turns every millisecond while the loop runs; the longest pause between
    // two turns is the longest the interface thread was held.
    double last = NowMs(), longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = NowMs();
        longest = std::max(longest, now - last);
        last = now;
    });
    RunFor(500);
    tick.start(1);
    const double start = NowMs();
    last = start;
    view.navigate(page);
    const bool loaded = SpinUntil(
        [&] { return !view.isLoading() && view.webView()->title() == u"ended"_s; }, 300000);
    const double loadMs = NowMs() - start;
    RunFor(500);
    tick.stop();
    if (!loaded) return 1;
    Emit(name + u".load_ms"_s, loadMs);
    Emit(name + u".gap_ms"_s, longest);
    Emit(name + u".peak_mb"_s, PeakRssMb());
    return 0;
}

int Frames(int reps)
{
    Globals::m_strAppDir = AppPaths::executableDir();
    const QString page = Globals::DataPath(u".bench-frames.htm"_s);
    if (!HtmlPage::write(page, u"<html><body></body></html>"_s)) return 1;
    HtmlView view;
    view.resize(1000, 600);
    view.show();
    return BenchFrames::Measure(
        view.webView()->page(),
        [&] {
            view.navigate(page);
            return SpinUntil([&] { return !view.isLoading(); }, 60000) && view.lastLoadOk();
        },
        u"frames."_s, reps);
}

// The lesson player on the first lesson of the course, started from the list
// as the learner starts it.
CVideoPlayDlg* StartLessons(CQuillonDlg* main)
{
    CVideoDlg* page = main->m_pVideoDlg;
    main->OnButtonVideo();
    page->BuildVideoListPage(0);
    page->m_strSeq = u"1"_s;
    if (page->StartPlaylist() != 0) return nullptr;
    return main->m_pVideoPlayDlg;
}

// Whether the section open now plays past ms of its medium.
bool PlaysPast(CVideoPlayDlg* player, qint64 ms)
{
    const bool played = SpinUntil(
        [&] {
            qint64 at = 0;
            return player->m_pGraph && player->m_pGraph->GetCurrentPosition(&at) &&
                   at >= ms * MediaGraph::kUnitsPerMs;
        },
        30000);
    if (!played) qWarning("section %d did not play", player->m_nCurSection);
    return played;
}

// Where the time went since before, for the one who reads the log.
void LogThreads(const QString& what, const QList<QPair<QString, double>>& before)
{
    for (const auto& [name, cpu] : ThreadsCpuS()) {
        double was = 0;
        for (const auto& [n, c] : before)
            if (n == name) was = c;
        if (cpu - was >= 0.01)
            std::fprintf(stderr, "lesson %s: thread %s %.2f s\n", qPrintable(what),
                         qPrintable(name), cpu - was);
    }
}

int Lesson(const QString& file, int seconds)
{
    CQuillonDlg* main = OpenMain();
    if (!main || !main->m_pKM || main->m_pKM->m_arrVideo.isEmpty()) return 1;
    const QString target =
        CVideoPlayDlg::SectionPath(main->m_pKM->m_arrVideo.first()->m_strFileName);
    QFile::remove(target);
    if (!QFile::copy(file, target)) {
        qWarning("cannot put %s at %s", qPrintable(file), qPrintable(target));
        return 1;
    }
    // The first lesson of the run: from its opening to its first picture, the
    // media's first start included, and the longest the window stood still
    // meanwhile.
    double firstPictureMs = -1;
    CVideoPlayDlg* player = nullptr;
    {
        GapProbe gaps;
        const double opened = NowMs();
        player = StartLessons(main);
        if (!player) return 1;
        if (SpinUntil(
                [&] {
                    return player->m_pGraph &&
                           !player->m_pGraph->VideoWindow()->CurrentImage().isNull();
                },
                120000))
            firstPictureMs = NowMs() - opened;
        Emit(u"lesson.first_gap_ms"_s, gaps.LongestMs());
    }
    if (firstPictureMs < 0) {
        qWarning("the first lesson showed no picture");
        return 1;
    }
    Emit(u"lesson.first_picture_ms"_s, firstPictureMs);
    if (!PlaysPast(player, 500)) return 1;
    const MediaGraph* graph = player->m_pGraph;
    const Tree from = ReadTree(false);
    const double interface = ThreadCpuS();
    const auto threads = ThreadsCpuS();
    RunFor(seconds * 1000);
    const Tree to = ReadTree(false);
    Emit(u"lesson.cpu_s"_s, to.cpuS - from.cpuS);
    Emit(u"lesson.main_cpu_s"_s, to.mainCpuS - from.mainCpuS);
    Emit(u"lesson.interface_cpu_s"_s, ThreadCpuS() - interface);
    LogThreads(u"playing"_s, threads);
    // The gaps over as long again, apart: their timer costs CPU of its own.
    {
        GapProbe gaps;
        RunFor(seconds * 1000);
        Emit(u"lesson.gap_ms"_s, gaps.LongestMs());
    }
    // The same page with the lesson paused: what the program costs with no
    // picture moving.
    player->Pause();
    RunFor(1000);
    const Tree held = ReadTree(false);
    const auto heldThreads = ThreadsCpuS();
    RunFor(seconds * 1000);
    Emit(u"lesson.paused_cpu_s"_s, ReadTree(false).cpuS - held.cpuS);
    LogThreads(u"paused"_s, heldThreads);
    // The same medium played all along, and nothing went wrong.
    if (player->m_pGraph != graph || !MsgBox::recorded().isEmpty()) {
        qWarning("the lesson did not play through the measure");
        return 1;
    }
    return 0;
}

int Openings(int count)
{
    CQuillonDlg* main = OpenMain();
    if (!main) return 1;
    CVideoPlayDlg* player = StartLessons(main);
    if (!player || !PlaysPast(player, 300)) return 1;
    for (int i = 1; i <= count; ++i) {
        player->GoToSection(player->m_nCurSection % player->PlaylistSize() + 1);
        if (!PlaysPast(player, 300)) return 1;
        if (i == 10) Emit(u"openings.rss_10_mb"_s, RssMb());
    }
    Emit(u"openings.rss_%1_mb"_s.arg(count), RssMb());
    for (const MsgBox::Message& m : MsgBox::recorded()) qWarning("message: %s", qPrintable(m.text));
    return MsgBox::recorded().isEmpty() ? 0 : 1;
}

// The program's own start; once the home page has loaded, the report, then
// the window is closed as the learner closes it (settings written back) and
// the time to the end of the exit routine is reported, with the largest
// resident set the run had.
int Start(int argc, char** argv, int idleMs, const QString& name)
{
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    bool reported = false;
    double closed = 0;
    std::function<void()> watch = [&] {
        CQuillonDlg* main = app.m_pMainWnd;
        if (!main || !main->View()) {
            QTimer::singleShot(1, watch);
            return;
        }
        // Queued: the window shows on the same signal, once its home page is in.
        QObject::connect(
            main->View(), &HtmlView::loadFinished, main,
            [&, main](bool ok) {
                if (!ok || reported || !main->isVisible()) return;
                reported = true;
                ReportStart(name, 2000, idleMs);
                closed = NowMs();
                main->close();
            },
            Qt::QueuedConnection);
    };
    QTimer::singleShot(0, watch);
    const int code = app.Run();
    if (reported) {
        Emit(name + u".exit_ms"_s, NowMs() - closed);
        Emit(name + u".peak_mb"_s, PeakRssMb());
    }
    for (const MsgBox::Message& m : MsgBox::recorded()) qWarning("message: %s", qPrintable(m.text));
    return reported ? code : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int count = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    if (mode == u"start"_s)
        return Start(argc, argv, count * 1000,
                     argc > 3 ? QString::fromLocal8Bit(argv[3]) : u"start"_s);

    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    if (mode == u"prepare"_s) return Prepare();
    if (mode == u"engine"_s) return Engine(count + 1);
    if (mode == u"player"_s) return Player(count + 1);
    if (mode == u"memory"_s) return Memory(count);
    if (mode == u"pages"_s && argc > 3)
        return Pages(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    if (mode == u"lesson"_s && argc > 3)
        return Lesson(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    if (mode == u"openings"_s) return Openings(count);
    if (mode == u"frames"_s) return Frames(count);
    qWarning(
        "usage: quillon-bench prepare | start IDLE_S [NAME] | engine N | player N | memory N"
        " | pages NAME MB | lesson FILE S | openings N | frames N");
    return 2;
}

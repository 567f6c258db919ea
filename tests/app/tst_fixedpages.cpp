#include <QDirIterator>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

#include "AppFixture.h"
#include "ChildProgram.h"
#include "Pager.h"
#include "PrivateDesktop.h"
#include "TestMain.h"
#include "app/CHtmlPopupDlg.h"
#include "platform/base/Gbk.h"
#include "platform/web/HtmlPage.h"

using namespace Qt::StringLiterals;

namespace {

const QString kResources = AppFixture::SourceDir() + QStringLiteral("/resources");

QString page(const QString& name)
{
    QFile f(kResources + u'/' + name);
    return f.open(QIODevice::ReadOnly) ? Gbk::decode(f.readAll()) : QString();
}

}  // namespace

// The fixed pages of the data folder as the program's page classes use them.
class TestFixedPages : public QObject {
    Q_OBJECT
private slots:
    void everyTextFileIsGbk();
    void boundElements_data();
    void boundElements();
    void reviewButtonShowsItsWholeLabel_data();
    void reviewButtonShowsItsWholeLabel();
    void helpPopupFramedWhole();
};

void TestFixedPages::everyTextFileIsGbk()
{
    QDirIterator it(kResources, {"*.htm", "*.css"}, QDir::Files, QDirIterator::Subdirectories);
    int pages = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QString text = Gbk::decode(bytes);
        QVERIFY2(!text.contains(QChar::ReplacementCharacter) && Gbk::encode(text) == bytes,
                 qPrintable(path));
        if (path.endsWith(".htm")) {
            ++pages;
            QVERIFY2(text.contains(HtmlPage::charsetMeta()), qPrintable(path));
        }
    }
    QVERIFY(pages >= 18);
}

void TestFixedPages::boundElements_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("elements");  // "#id" or ".class#id"

    QTest::newRow("login") << "TestLogin.htm"
                           << QStringList{"#seat", "#sfzid", "#Login", "#LoginCancel"};
    QTest::newRow("exam introduction from the help") << "help_2.htm" << QStringList{".btnKSJS#1"};
    QTest::newRow("exam outline from the help") << "help_3.htm" << QStringList{".btnKSDG#1"};
    QTest::newRow("operation notes") << "czts.htm" << QStringList{"#CZTSCancel"};
    QTest::newRow("plan") << "plan.htm" << QStringList{"#ButtonCancel"};
    QTest::newRow("statistics") << "stat.htm" << QStringList{"#ButtonCancel"};
    QTest::newRow("exercise player")
        << "exerplay.htm"
        << QStringList{"#ButtonPrev", "#ButtonNext", "#ButtonRedo",  "#ButtonBack", "#ButtonStop",
                       "#ButtonHelp", "#ButtonGoto", "#ButtonSlide", "#autonext",   "#autohelp",
                       "#tmno",       "#tmtotal",    "#tmgoto",      "#tmdesc"};
    for (const char* name :
         {"TestProgress.htm", "help_1.htm", "help_4.htm", "help_5.htm", "help_6.htm", "ksjs_1.htm",
          "ksdg_1.htm", "help_ana.htm", "help_exer.htm", "help_review.htm", "help_exam.htm",
          "help_video.htm", "testplay.htm"})
        QTest::newRow(name) << name << QStringList{};
}

void TestFixedPages::boundElements()
{
    QFETCH(QString, file);
    QFETCH(QStringList, elements);
    const QString html = page(file);
    QVERIFY2(!html.isEmpty(), qPrintable(file));
    for (const QString& e : elements) {
        const qsizetype hash = e.indexOf(u'#');
        const QString cls = e.mid(1, hash - 1);
        const QString id = e.mid(hash + 1);
        // The element with that id, carrying that class when one is named.
        const QRegularExpression tag(
            QStringLiteral("<[a-z]+[^>]*\\bid=\"%1\"[^>]*>").arg(QRegularExpression::escape(id)));
        const QRegularExpressionMatch m = tag.match(html);
        QVERIFY2(m.hasMatch(), qPrintable(file + ": " + e));
        if (hash > 0)
            QVERIFY2(m.captured(0).contains(
                         QRegularExpression(QStringLiteral("class=\"[^\"]*\\b%1\\b").arg(cls))),
                     qPrintable(file + ": " + e));
    }
}

void TestFixedPages::reviewButtonShowsItsWholeLabel_data()
{
    QTest::addColumn<QString>("picture");
    QTest::newRow("normal") << "img/btn_doerror_out.png";
    QTest::newRow("under the mouse") << "img/btn_doerror_in.png";
}

// The result page's review button shows its label whole, each glyph as the
// pages' own font draws it, centred on the button's face (its first glyph was
// once cut at its left).
void TestFixedPages::reviewButtonShowsItsWholeLabel()
{
    QFETCH(QString, picture);
    const QImage shown = QImage(kResources + u'/' + picture).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.size(), QSize(100, 26));
    // The face without its label (each row of the face is one colour), then
    // the label drawn on it.
    QImage drawn = shown;
    for (int y = 4; y < drawn.height() - 4; ++y)
        for (int x = 4; x < drawn.width() - 4; ++x) drawn.setPixel(x, y, drawn.pixel(4, y));
    {
        QPainter p(&drawn);
        QFont font(u"Noto Sans CJK SC"_s);
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(drawn.rect(), Qt::AlignCenter, u"复习未完成题"_s);
    }
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qAbs(qGray(shown.pixel(x, y)) - qGray(drawn.pixel(x, y))) > 64) ++differing;
    // A few pixels of leeway for the font's own rendering; a cut or moved
    // glyph differs in hundreds.
    QVERIFY2(differing <= 20, qPrintable(QString::number(differing)));
}

// The help popup on a real X server under a real window manager, which frames
// the window only after it shows: the whole window, caption and borders
// included, is 763 by 562 at its place once it is framed, and the window
// asks for that size as soon as it learns its frame's.
void TestFixedPages::helpPopupFramedWhole()
{
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    QVERIFY(desktop.StartOpenbox("<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n"));
    Pager pager(desktop.Display());
    QVERIFY2(pager.WaitForWindowManager(), qPrintable(desktop.Log()));
    ChildProgram::Start start;
    start.environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    start.environment.insert(u"DISPLAY"_s, QString::fromLatin1(desktop.Display()));
    ChildProgram child(u"popup"_s, kResources, {}, ChildProgram::SameUser, start);
    const int rc = child.finish();
    const QByteArray report = child.output() + child.errors().toUtf8();
    QVERIFY2(rc == 0, report.constData());
    // Asked for as soon as the frame was known, then as the X server has it.
    const QList<QByteArray> said = child.output().split('\n');
    QVERIFY2(said.contains("FRAMED 763x562"), report.constData());
    QVERIFY2(said.contains("PLACED 100,80 763x562"), report.constData());
}

namespace {

// The child of helpPopupFramedWhole: the popup on a fixed page at (100, 80),
// run modally. "FRAMED" and the whole window's size as the window asked for
// it, after the first of its moves and resizes that knows its frame; then,
// once the X server has told a move or resize of it, "PLACED" and where the
// whole window is.
int showFramedPopup()
{
    CHtmlPopupDlg popup(ChildProgram::Folder() + u"/help_video.htm"_s, 100, 80, nullptr, 1);
    const QRect wanted(100, 80, 763, 562);
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toUtf8();
    };
    bool framed = false;
    class Watch : public QObject {
    public:
        std::function<void(bool)> moved;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Move || e->type() == QEvent::Resize) moved(e->spontaneous());
            return false;
        }
    } watch;
    watch.moved = [&](bool told) {
        // After the window's own handling of the event.
        QTimer::singleShot(0, &popup, [&, told] {
            const QRect whole = popup.frameGeometry();
            if (!framed && whole != popup.geometry()) {
                framed = true;
                ChildProgram::Say("FRAMED " + text(whole).mid(text(whole).indexOf(' ') + 1));
                if (whole.size() != wanted.size()) return popup.EndDialog(HtmlDialog::IDCANCEL);
            }
            if (framed && told && whole == wanted) {
                ChildProgram::Say("PLACED " + text(whole));
                popup.EndDialog(HtmlDialog::IDCANCEL);
            }
        });
    };
    popup.installEventFilter(&watch);
    popup.DoModal();
    return 0;
}

}  // namespace

QUILLON_TEST_ENTRY(TestFixedPages, argc, argv)
{
    if (ChildProgram::Scenario() == u"popup"_s) {
        QApplication app(argc, argv);
        return showFramedPopup();
    }
    QUILLON_TEST_MAIN_BODY(TestFixedPages, QTEST_MAIN_SETUP())
}
#include "tst_fixedpages.moc"

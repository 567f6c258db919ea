#include <locale.h>
#include <QProcess>
#include <QWebEngineView>
#include <QtTest>

#include "HtmlViewTester.h"
#include "PageFontProbe.h"
#include "TempFolder.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "platform/ui/FontMapper.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"
#include "platform/web/LocalPageScheme.h"
#include "platform/web/PageFonts.h"

using namespace Qt::StringLiterals;

namespace {

const char kProbe[] = "QUILLON_PAGEFONTS_PROBE";

// A page of text in each face the widgets map, laid out in a page view as the
// program starts it; one line per face: the face, a tab, the fonts drawn with.
int fontsProbe(int& argc, char** argv)
{
    PageFonts::Install();
    QApplication app(argc, argv);
    TempFolder folder;
    LocalPageScheme::setFolder([&folder] { return folder.path(); });
    const QStringList faces = FontMapper::Faces();
    QString body;
    for (qsizetype i = 0; i < faces.size(); ++i)
        body +=
            u"<p id=\"f%1\" style=\"font-family:%2\">第12题 2024-12-31 学习记录 0123456789</p>"_s
                .arg(i)
                .arg(faces[i]);
    const QString path = folder.file(u"fonts.htm"_s);
    if (!HtmlPage::write(path, u"<html><head>%1</head><body>%2</body></html>"_s.arg(
                                   HtmlPage::charsetMeta(), body)))
        return 1;
    QWidget window;
    window.resize(640, 480);
    auto* view = new HtmlView(&window);
    view->setGeometry(0, 0, 640, 480);
    window.show();
    view->navigate(path);
    if (!HtmlViewTester::waitForLoaded(view)) return 1;
    PageFontProbe probe(view->findChild<QWebEngineView*>()->page());
    for (qsizetype i = 0; i < faces.size(); ++i)
        printf("%s\t%s\n", qPrintable(faces[i]),
               qPrintable(probe.families(u"#f%1"_s.arg(i)).join(u',')));
    return 0;
}

}  // namespace

// Pages name Windows faces; the page views must draw each with the one family
// the widgets use for it, digits and Chinese alike, whatever the locale.
class TestPageFonts : public QObject {
    Q_OBJECT
private slots:
    void oneFontPerFace_data();
    void oneFontPerFace();

private:
    // The probe's output lines, run in a process of its own (fonts are read
    // once per process) with that environment.
    static QStringList probe(const char* kind, QProcessEnvironment env);
    // Somewhere the locale exists: "" when the system has it, else a folder
    // it was made in; a null string when it cannot be made.
    QString localeFolder(const QString& locale);

    TempFolder m_locales;
};

QStringList TestPageFonts::probe(const char* kind, QProcessEnvironment env)
{
    QProcess probe;
    env.insert(kProbe, QString::fromLatin1(kind));
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {});
    if (!probe.waitForFinished(TestGuard::Left()) || probe.exitCode() != 0) return {};
    return QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QString TestPageFonts::localeFolder(const QString& locale)
{
    if (locale_t l = newlocale(LC_ALL_MASK, qPrintable(locale), nullptr)) {
        freelocale(l);
        return u""_s;
    }
    // Not generated on this system: made for the test alone (package locales).
    const QString made = m_locales.file(locale);
    if (QFileInfo::exists(made)) return m_locales.path();
    const QStringList parts = locale.split(u'.');
    QProcess localedef;
    localedef.start(u"localedef"_s, {u"-i"_s, parts[0], u"-f"_s, parts[1], made});
    if (!localedef.waitForFinished(TestGuard::Left()) || localedef.exitCode() != 0) return {};
    return m_locales.path();
}

void TestPageFonts::oneFontPerFace_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << u"C.UTF-8"_s;
    QTest::newRow("Chinese") << u"zh_CN.UTF-8"_s;
}

void TestPageFonts::oneFontPerFace()
{
    QFETCH(QString, locale);
    const QString folder = localeFolder(locale);
    if (folder.isNull())
        QSKIP(qPrintable(locale + u" is not installed and localedef cannot make it here"_s));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LANG"_s, locale);
    env.insert(u"LC_ALL"_s, locale);
    if (!folder.isEmpty()) env.insert(u"LOCPATH"_s, folder);
    const QStringList lines = probe("fonts", env);
    const QStringList faces = FontMapper::Faces();
    QCOMPARE(lines.size(), faces.size());
    for (qsizetype i = 0; i < faces.size(); ++i)
        QCOMPARE(lines[i], faces[i] + u'\t' + FontMapper::Family(faces[i]));
}

QUILLON_TEST_ENTRY(TestPageFonts, argc, argv)
{
    const QByteArray kind = qgetenv(kProbe);
    if (kind == "fonts") return fontsProbe(argc, argv);
    QUILLON_TEST_MAIN_BODY(TestPageFonts, QTEST_MAIN_SETUP())
}

#include "tst_pagefonts.moc"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include "AppFixture.h"
#include "TestMain.h"
#include "platform/base/Gbk.h"
#include "platform/ui/HtmlPage.h"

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

QUILLON_TEST_GUILESS_MAIN(TestFixedPages)
#include "tst_fixedpages.moc"

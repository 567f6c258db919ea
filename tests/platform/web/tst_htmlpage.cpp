/*
 * Checks the strings and files that HtmlPage makes, without showing a page. Course text is escaped
 * in two forms, one for element content and one for attribute values, and both are compared with
 * the same input. Writing is checked by reading the file's bytes back, after a success and after a
 * forced failure, and the image button by its exact markup.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "TestMain.h"
#include "platform/base/Gbk.h"
#include "platform/base/TextFile.h"
#include "platform/web/HtmlPage.h"

// The pieces of generated pages: escaping of course texts, the GBK file, the
// image buttons.
class TestHtmlPage : public QObject {
    Q_OBJECT
private slots:
    void escape_data();
    void escape();
    void writeIsGbkAndKeepsOldFileOnFailure();
    void imageButtonSwapsPngPictures();
};

void TestHtmlPage::escape_data()
{
    QTest::addColumn<QString>("course");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("attribute");
    QTest::newRow("markup") << "a<b>&\"c\"'d'"
                            << "a&lt;b&gt;&amp;&quot;c&quot;&#39;d&#39;"
                            << "a&lt;b&gt;&amp;&quot;c&quot;&#39;d&#39;";
    // Five spellings of a break, and each gives exactly one: \r\n counts once, not twice. Content
    // gets <br>, while an attribute, which cannot hold tags, gets the character reference &#10;.
    QTest::newRow("course line breaks") << "第一步<BR>第二步<br>三<br/>四\r\n五\n六"
                                        << "第一步<br>第二步<br>三<br>四<br>五<br>六"
                                        << "第一步&#10;第二步&#10;三&#10;四&#10;五&#10;六";
    // Break tags are the only markup taken as such; other tags come out as visible text.
    QTest::newRow("script stays text") << "<script>alert(1)</script>"
                                       << "&lt;script&gt;alert(1)&lt;/script&gt;"
                                       << "&lt;script&gt;alert(1)&lt;/script&gt;";
    QTest::newRow("plain") << "设置幻灯片"
                           << "设置幻灯片"
                           << "设置幻灯片";
}

void TestHtmlPage::escape()
{
    QFETCH(QString, course);
    QFETCH(QString, text);
    QFETCH(QString, attribute);
    QCOMPARE(HtmlPage::escapeText(course), text);
    QCOMPARE(HtmlPage::escapeAttribute(course), attribute);
}

void TestHtmlPage::writeIsGbkAndKeepsOldFileOnFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(".exer.htm");
    const QString page = QStringLiteral("<html><head>%1</head><body>练习</body></html>")
                             .arg(HtmlPage::charsetMeta());
    QVERIFY(HtmlPage::write(path, page));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Closed so that the file is free for the next write and the later open reads it from the
    // start.
    file.close();
    QCOMPARE(bytes, Gbk::encode(page));
    QVERIFY(bytes.contains("charset=gbk"));

    // Makes the next write fail; the file must then still hold the first page's bytes, not a part
    // of the new ones.
    TextFile::failNextAtomicWriteAfter(5);
    QVERIFY(!HtmlPage::write(path, QStringLiteral("<html>new</html>")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);

    // The folder does not exist, and write reports failure instead of creating it.
    QVERIFY(!HtmlPage::write(dir.filePath("missing/.home.htm"), page));
}

void TestHtmlPage::imageButtonSwapsPngPictures()
{
    // The picture name is a stem: btn_exer becomes img/btn_exer_out.png at rest and
    // img/btn_exer_in.png under the mouse. The last argument goes into the tag unescaped, as ready
    // attributes.
    const QString button =
        HtmlPage::imageButton("ButtonExer", "btn_exer", "我要练习", "class=\"btn\"");
    QCOMPARE(button,
             "<input type=\"image\" class=\"btn\" ID=\"ButtonExer\" src=\"img/btn_exer_out.png\" "
             "onMouseMove=\"this.src='img/btn_exer_in.png'\" "
             "onMouseOut=\"this.src='img/btn_exer_out.png'\" alt=\"我要练习\"/>");
}

QUILLON_TEST_APPLESS_MAIN(TestHtmlPage)
#include "tst_htmlpage.moc"

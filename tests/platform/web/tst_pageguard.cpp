#include <QtTest>

#include "HtmlViewTester.h"
#include "TempFolder.h"
#include "TestMain.h"
#include "platform/web/HtmlView.h"
#include "platform/web/HtmlViewPage.h"
#include "platform/web/LocalPageScheme.h"

using namespace Qt::StringLiterals;

// The guard that takes WebRTC out of a page's windows (HtmlViewPage) looks at
// what each insertion adds, not at every frame the page has: its work for an
// insertion is the same whatever the page holds already, and grows no faster
// than what is inserted. Its work is counted in windows and frame elements
// looked at, never in time.
class TestPageGuard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void anInsertionsWork_data();
    void anInsertionsWork();

private:
    // The guard's visits for inserting `count` items with `insert` into a
    // page that holds `present` frames already.
    int visits(const QString& insert, int present, int count);
    TempFolder m_root;
    HtmlView* m_view = nullptr;
};

void TestPageGuard::initTestCase()
{
    HtmlViewPage::countGuardVisits();
    m_root.put(u"pages/page.htm"_s, "<html><body><p>page</p></body></html>");
    const QString pages = m_root.file(u"pages"_s);
    LocalPageScheme::setFolder([pages] { return pages; });
    m_view = new HtmlView;
    m_view->resize(400, 300);
    m_view->show();
    connect(this, &QObject::destroyed, m_view, &QObject::deleteLater);
}

int TestPageGuard::visits(const QString& insert, int present, int count)
{
    m_view->navigate(m_root.file(u"pages/page.htm"_s));
    if (!HtmlViewTester::waitForLoaded(m_view)) return -1;
    // The frames already there: empty ones, and one in ten an object of a
    // page file, each loaded before the count starts. The insertion ends
    // with the loads it waits for (`loaded`), and whatever they set off.
    const QString script =
        u"const loads = (elements) => Promise.all(elements.map(e => new Promise(r => {"
        " e.addEventListener('load', r); e.addEventListener('error', r); })));"
        " const tick = () => new Promise(r => setTimeout(r, 0)); const objects = [];"
        " for (let k = 0; k < %1; ++k) { if (k %% 10) {"
        " document.body.appendChild(document.createElement('iframe')); continue; }"
        " const o = document.createElement('object'); o.type = 'text/html'; o.data = 'page.htm';"
        " objects.push(o); document.body.appendChild(o); }"
        " await loads(objects); await tick(); const n = %2; let loaded = [];"
        " const before = quillonGuardVisits; %3 await loads(loaded); await tick();"
        " return quillonGuardVisits - before;"_s.arg(present)
            .arg(count)
            .arg(insert)
            .replace(u"%%"_s, u"%"_s);
    bool ok = false;
    const QString result = HtmlViewTester::awaitScript(m_view, script);
    const int counted = result.toInt(&ok);
    return ok ? counted : (qWarning("%s", qPrintable(result)), -1);
}

void TestPageGuard::anInsertionsWork_data()
{
    QTest::addColumn<QString>("insert");  // n items; `loaded`: elements whose loads end it
    QTest::newRow("frames appended one by one")
        << u"for (let k = 0; k < n; ++k)"
           " document.body.appendChild(document.createElement('iframe'));"_s;
    QTest::newRow("paragraphs appended one by one")
        << u"for (let k = 0; k < n; ++k) document.body.appendChild(document.createElement('p'));"_s;
    QTest::newRow("frames in one markup")
        << u"const d = document.createElement('div'); document.body.appendChild(d);"
           " d.innerHTML = '<iframe></iframe>'.repeat(n);"_s;
    QTest::newRow("objects appended one by one")
        << u"for (let k = 0; k < n; ++k) { const o = document.createElement('object');"
           " o.type = 'text/html'; o.data = 'page.htm'; loaded.push(o);"
           " document.body.appendChild(o); }"_s;
    QTest::newRow("frames written into a frame's document")
        << u"const f = document.body.appendChild(document.createElement('iframe'));"
           " f.contentDocument.write('<iframe></iframe>'.repeat(n)); f.contentDocument.close();"_s;
    QTest::newRow("frames an editing command inserts")
        << u"const d = document.createElement('div'); d.contentEditable = 'true';"
           " document.body.appendChild(d); d.focus();"
           " document.execCommand('insertHTML', false, '<iframe></iframe>'.repeat(n));"_s;
    QTest::newRow("pictures loaded")
        << u"for (let k = 0; k < n; ++k) { const i = new Image(); loaded.push(i);"
           " i.src = 'data:image/gif;base64,R0lGODlhAQABAAAAACwAAAAAAQABAAACAkQBADs=#' + k;"
           " document.body.appendChild(i); }"_s;
}

void TestPageGuard::anInsertionsWork()
{
    QFETCH(QString, insert);
    const int one = visits(insert, 10, 1);
    const int ten = visits(insert, 10, 10);
    const int tenBeside100 = visits(insert, 100, 10);
    QVERIFY(one >= 0 && ten >= 0 && tenBeside100 >= 0);
    // The same work beside ten times the frames.
    QCOMPARE(tenBeside100, ten);
    // No more than ten times the work of one item for ten.
    QVERIFY2(ten <= 10 * one, qPrintable(u"%1 for one, %2 for ten"_s.arg(one).arg(ten)));
}

QUILLON_TEST_MAIN(TestPageGuard)
#include "tst_pageguard.moc"

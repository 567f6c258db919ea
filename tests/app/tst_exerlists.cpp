/*
 * Sets stored question states, has a list dialog rebuild its page, and compares the result from
 * several sides: the dialog's own array, the rows rendered in the web view and the recorded
 * message boxes. The window, the records and the player come from the base class and are reached
 * through m_main, record() and player(). Some cases call the dialogs directly; others click in the
 * page, where the effect comes later, so a wait stands between a click and its checks. Cases that
 * start a question go on into the player.
 */
#include <QtTest>

#include "ExerPlayerWindow.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "app/CErrorDlg.h"
#include "app/CExerDlg.h"
#include "app/CQuillonApp.h"
#include "data/CTM.h"
#include "data/Globals.h"

// The exercise list and the review list: what each lists, chosen by clicks,
// and a question whose knowledge point the course does not have.
class TestExerLists : public ExerPlayerWindow {
    Q_OBJECT
private slots:
    // Qt Test runs startCase once before the first case and endCase after the last, while startRow
    // and endRow surround each data row, so exerciseList passes through them twelve times.
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanup() { endRow(); }
    void cleanupTestCase() { endCase(); }

    void exerciseList_data();
    void exerciseList();
    void listByClicks();
    void reviewList();
    void recordWithoutKnowledgePoint();
};

// States are "number:status" pairs and rows are "number=picture" in page order; a question without
// a state is listed as its bare number. Chapter 0 means the whole course.
void TestExerLists::exerciseList_data()
{
    QTest::addColumn<int>("chapter");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QString>("rows");

    QTest::newRow("everything") << 0 << 0 << ""
                                << "1001:-1 1002:2"
                                << "1001=img/img_w.png 1002=img/img_r.png";
    QTest::newRow("chapter 2") << 2 << 0 << ""
                               << ""
                               << "1002";
    QTest::newRow("question number") << 0 << 0 << "1002"
                                     << ""
                                     << "1002";
    // A keyword beginning with digits is taken by those digits, so "1001abc" still finds question
    // 1001.
    QTest::newRow("leading digits") << 0 << 0 << "1001abc"
                                    << ""
                                    << "1001";
    // The chapter narrows the search first: 1002 belongs to chapter 2, so looking for its number
    // in chapter 1 finds nothing.
    QTest::newRow("number of another chapter") << 1 << 0 << "1002"
                                               << ""
                                               << "";
    QTest::newRow("requirement text") << 0 << 0 << "输入"
                                      << ""
                                      << "1002";
    QTest::newRow("text nowhere") << 0 << 0 << "删除"
                                  << ""
                                  << "";
    QTest::newRow("not done") << 0 << 1 << ""
                              << "1001:1"
                              << "1002";
    QTest::newRow("unfinished, none") << 0 << 2 << ""
                                      << ""
                                      << "";
    QTest::newRow("unfinished") << 0 << 2 << ""
                                << "1001:-1"
                                << "1001=img/img_w.png";
    // Status 2 does not count as finished here: 1002 is left to the mastered filter, and filter 3
    // keeps only status 1.
    QTest::newRow("finished") << 0 << 3 << ""
                              << "1001:1 1002:2"
                              << "1001=img/img_hr.png";
    QTest::newRow("mastered") << 0 << 4 << ""
                              << "1001:1 1002:2"
                              << "1002=img/img_r.png";
}

void TestExerLists::exerciseList()
{
    QFETCH(int, chapter);
    QFETCH(int, filter);
    QFETCH(QString, keyword);
    QFETCH(QString, states);
    QFETCH(QString, rows);

    setStates(states);
    CExerDlg* exer = m_main->m_pExerDlg;
    // As the left menu's chapter items set the page before the rebuild.
    exer->m_nFilter = filter;
    exer->m_strMatch = keyword;
    exer->m_strSeq = u"1"_s;
    exer->UpdateData(false);
    exer->BuildExerPage(chapter);

    QCOMPARE(exer->m_nChapter, chapter);
    // The rebuild leaves this at -1 even though m_strSeq was set to 1 above.
    QCOMPARE(exer->m_nStartSeq, -1);
    QStringList shown;
    for (const CTM* tm : std::as_const(exer->m_arrShown)) shown << QString::number(tm->m_nID);
    QString ids = rows;
    // Drops the pictures but keeps the blanks, as \S+ stops at a space: "1001=img/img_w.png
    // 1002=img/img_r.png" becomes "1001 1002". The comparison therefore covers the order as well
    // as the numbers.
    ids.remove(QRegularExpression(u"=\\S+"_s));
    QCOMPARE(shown.join(u' '), ids);
    // The page shows those rows, with the filter and keyword it was made with.
    QCOMPARE(listedRows(exer, u"tmtable"_s), rows);
    // The index of the checked radio button equals the filter number. With none checked findIndex
    // gives -1, which matches no row's filter.
    QCOMPARE(HtmlViewTester::evaluate(exer->View(),
                                      u"Array.from(document.getElementsByName('filter'))"
                                      ".findIndex(function(r){return r.checked;})"_s)
                 .toInt(),
             filter);
    QCOMPARE(HtmlViewTester::evaluate(exer->View(), u"document.getElementById('match').value"_s)
                 .toString(),
             keyword);
    // An empty result is no error: the rows that list nothing must pass without a message too.
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestExerLists::listByClicks()
{
    setStates(u"1001:1 1002:1"_s);
    CExerDlg* exer = m_main->m_pExerDlg;
    m_main->OnButtonExer();
    QVERIFY(HtmlViewTester::waitForLoaded(exer->View()));
    HtmlView* view = exer->View();

    // The fourth radio button, "完成", rebuilds the list with that filter.
    const QVariantList box =
        HtmlViewTester::evaluate(
            view,
            u"(function(){var r=document.getElementsByName('filter')[3]"
            ".getBoundingClientRect();return [r.left,r.top,r.width,r.height];})()"_s)
            .toList();
    // The indexing below needs all four numbers; a script that failed would not deliver them.
    QCOMPARE(box.size(), 4);
    const QRect radio(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
    // A button that is not laid out has a zero-sized rectangle, which QRect reports as invalid, so
    // the press cannot go to a meaningless point.
    QVERIFY(radio.isValid());
    QTest::mouseClick(HtmlViewTester::inputWidget(view), Qt::LeftButton, {}, radio.center());
    // The filter value alone does not show that the new page has arrived, and the rows are read
    // from that page, so loading must have ended too.
    QVERIFY(TestGuard::Until([&] { return exer->m_nFilter == 3 && !view->isLoading(); }));
    QCOMPARE(listedRows(exer, u"tmtable"_s), "1001=img/img_hr.png 1002=img/img_hr.png");

    // A keyword and the search button.
    QVERIFY(HtmlViewTester::type(*view, u"match"_s, u"1001"_s));
    QVERIFY(HtmlViewTester::click(*view, u"ButtonSearch"_s));
    // The list held two questions before the search, so a size of one can only come from the
    // rebuild. The wait for two further down works the same way.
    QVERIFY(TestGuard::Until([&] { return exer->m_arrShown.size() == 1; }));
    QCOMPARE(listedRows(exer, u"tmtable"_s), "1001=img/img_hr.png");
    QCOMPARE(HtmlViewTester::evaluate(view, u"document.getElementById('match').value"_s).toString(),
             u"1001"_s);

    // The keyword gone again: a click on the second row chooses it as start.
    QVERIFY(HtmlViewTester::type(*view, u"match"_s, QString()));
    QVERIFY(HtmlViewTester::click(*view, u"ButtonSearch"_s));
    QVERIFY(TestGuard::Until([&] { return exer->m_arrShown.size() == 2; }));
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QVERIFY(HtmlViewTester::click(*view, u"1002"_s));
    // The row's element is named by question number, but the click fills in its place in the list,
    // 2. Start is pressed only once that value can be read back.
    QVERIFY(TestGuard::Until([&] { return view->value(u"seq"_s) == u"2"_s; }));
    QVERIFY(HtmlViewTester::click(*view, u"btnStart"_s));
    QVERIFY(TestGuard::Until([&] { return player()->isVisible(); }));
    QCOMPARE(player()->m_nCurrent, 2);
    QCOMPARE(currentNumber(), 1002);
}

void TestExerLists::reviewList()
{
    setStates(u"1001:-1 1002:-1"_s);
    CErrorDlg* review = m_main->m_pErrorDlg;
    m_main->OnButtonErrors();
    QVERIFY(review->isVisible());
    // Every unfinished question, across the chapters.
    QCOMPARE(listedRows(review, u"errortable"_s), "1001=img/img_w.png 1002=img/img_w.png");

    // A position beyond the list starts at 1; the busy flag plays no part.
    Globals::m_bExerRunning = 1;
    QVERIFY(HtmlViewTester::type(*review->View(), u"seq"_s, u"5"_s));
    QVERIFY(HtmlViewTester::click(*review->View(), u"btnStart"_s));
    QVERIFY(TestGuard::Until([&] { return player()->isVisible(); }));
    QCOMPARE(player()->m_nCurrent, 1);
    // A run begun on the review list carries return mode 2, and its stop leads back there.
    QCOMPARE(player()->m_nReturnMode, 2);
    QCOMPARE(player()->m_arrPlayList.size(), 2);

    // 1001 finished, 1002 only opened: the stop comes back to the list rebuilt.
    stepTo(3);
    QVERIFY(clickPlayer(u"ButtonNext"_s));
    QVERIFY(TestGuard::Until([] { return currentNumber() == 1002; }));
    QVERIFY(clickPlayer(u"ButtonStop"_s));
    QVERIFY(TestGuard::Until([&] { return review->isVisible(); }));
    QCOMPARE(listedRows(review, u"errortable"_s), "1002=img/img_w.png");
    QCOMPARE(Globals::m_bExerRunning, 0);

    // Nothing left to review.
    setStates(u"1002:1"_s);
    m_main->OnButtonErrors();
    QCOMPARE(listedRows(review, u"errortable"_s), "");
    QVERIFY(HtmlViewTester::click(*review->View(), u"btnStart"_s));
    QVERIFY(TestGuard::Until([] { return !MsgBox::recorded().isEmpty(); }));
    QCOMPARE(messages(), u"错误！没有题目！"_s);
    QVERIFY(!player()->isVisible());
}

void TestExerLists::recordWithoutKnowledgePoint()
{
    CTM* tm = record(1002);
    CZSD* zsd = std::exchange(tm->m_pZSD, nullptr);
    // The record outlives this case, and a failing QCOMPARE returns at once, so the pointer is put
    // back by a scope guard.
    const auto restore = qScopeGuard([&] { tm->m_pZSD = zsd; });

    // The list leaves it out and lists the others; the trace says why.
    CExerDlg* exer = m_main->m_pExerDlg;
    exer->BuildExerPage(0);
    QCOMPARE(messages(), QString());
    QCOMPARE(exer->m_arrShown, QList<CTM*>{record(1001)});
    QCOMPARE(listedRows(exer, u"tmtable"_s).section(u'=', 0, 0), u"1001"_s);
    QVERIFY(m_fixture->traceLines(CQuillonApp::Current()->m_strSessionID)
                .contains(u"题目1002的知识点2不在课程文件中，未列入练习列表"_s));
    // Only where nothing else could be listed does the list refuse.
    exer->BuildExerPage(2);
    QCOMPARE(messages(), u"知识点为空!"_s);
    // The refusal also empties the array; 1001 from the rebuild before does not linger.
    QCOMPARE(exer->m_arrShown, QList<CTM*>{});

    // Its attempt row gives knowledge point 0.
    play({1002, 1001}, 1);
    // Moving on writes the row of the question left, and 1001 stands second so that there is
    // somewhere to move. The row reads number, knowledge point, result: -1 because 1002 was left
    // unfinished.
    player()->OnButtonNext();
    QCOMPARE(attemptRows(), QStringList{"1002|0|-1"});
}

QUILLON_TEST_ENTRY(TestExerLists, argc, argv)
{
    // Screen and process are prepared before the application object is constructed; the presenter
    // is cleared after it, before any case runs.
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestExerLists test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exerlists.moc"

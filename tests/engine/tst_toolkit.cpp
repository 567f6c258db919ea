/*
 * Drives the control classes on a RunStage frame with mouse and key events and direct calls, and
 * checks what they report. Callbacks are plain functions that append to one shared log,
 * g_toolkitCalls, so the tests can compare both the number and the order of calls. Every test
 * builds its own stage and creates its controls there with a bare new. No test deletes a control,
 * because the run owns them, as the last test proves. Callbacks are set after Create and before
 * the action under test.
 */
#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include "RunStage.h"

#include "TestGuard.h"
#include "TestMain.h"
#include "data/Globals.h"
#include "engine/CEditEx.h"
#include "engine/CFrame.h"
#include "engine/CFrameMgr.h"
#include "engine/CIPAddressCtrlEx.h"
#include "engine/CListBoxEx.h"
#include "engine/CProgressCtrlEx.h"
#include "engine/CRichEditCtrlEx.h"
#include "engine/CSliderCtrlEx.h"
#include "engine/CSpinButtonCtrlEx.h"
#include "engine/CTabCtrlEx.h"
#include "engine/CTreeCtrlEx.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowLayer.h"
#include "platform/ui/WindowStyle.h"

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 kVisibleChild = WindowStyle::Child | WindowStyle::Visible;

QStringList g_toolkitCalls;

// Logs the class name of the type it is instantiated for, so one template serves every control
// whose callback takes only the control itself.
template <class T>
int note(T*)
{
    g_toolkitCalls << QString::fromLatin1(T::staticMetaObject.className());
    return 0;
}

// The callback receives only the spin control, so the edit it reads has to be reachable from here.
// The pointer turns null when the stage destroys the edit.
QPointer<CEditEx> g_buddy;
int spinDelta(CSpinButtonCtrlEx* spin)
{
    // Records the buddy's text as it stands during the callback. The test expects the old text
    // there, so the callback must run before the buddy is rewritten.
    g_toolkitCalls << u"delta %1 %2"_s.arg(spin->GetDelta()).arg(g_buddy->GetWindowText());
    return 0;
}

int richUpdate(CRichEditCtrlEx* edit)
{
    g_toolkitCalls << u"update %1"_s.arg(edit->GetWindowText());
    return 0;
}
int richChange(CRichEditCtrlEx* edit)
{
    g_toolkitCalls << u"change %1"_s.arg(edit->GetWindowText());
    return 0;
}

}  // namespace

class TestToolkit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { WindowLayer::Install(); }
    // The log outlives each test and data row, and leftovers would break the exact comparisons.
    void init() { g_toolkitCalls.clear(); }
    void upDownBuddy_data();
    void upDownBuddy();
    void listAndTabsReportTheLearnerOnly();
    void treeReportsEverySelection();
    void trackbar();
    void richEdit();
    void addressAndProgress();
    void everyControlBelongsToTheRun();
};

void TestToolkit::upDownBuddy_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("rangeSet");  // 0 to 100; else the control's own 100 to 0
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("after");
    QTest::newRow("up") << u"7"_s << true << true << u"%d"_s << u"8"_s;
    QTest::newRow("down") << u"7"_s << false << true << u"%d"_s << u"6"_s;
    QTest::newRow("no digits count 0") << u"abc"_s << true << true << u"%d"_s << u"1"_s;
    QTest::newRow("digits first") << u"12 pt"_s << true << true << u"%d"_s << u"13"_s;
    // Only the text stays empty. The callback and the change of position are still expected, as in
    // the other rows.
    QTest::newRow("empty stays") << QString() << true << true << u"%d"_s << QString();
    // 7 + 1 = 8, padded to three digits and followed by a literal percent sign.
    QTest::newRow("own format") << u"7"_s << true << true << u"%03d%%"_s << u"008%"_s;
    QTest::newRow("a format that would read a text falls back")
        << u"7"_s << true << true << u"%s"_s << u"8"_s;
    // With the range running from 100 to 0, up heads for 0: the text goes from 7 to 6 and the
    // position from 50 to 49.
    QTest::newRow("the unset range counts down on up")
        << u"7"_s << true << false << u"%d"_s << u"6"_s;
}

void TestToolkit::upDownBuddy()
{
    QFETCH(QString, text);
    QFETCH(bool, up);
    QFETCH(bool, rangeSet);
    QFETCH(QString, format);
    QFETCH(QString, after);
    RunStage stage;
    g_buddy = new CEditEx;
    g_buddy->Create(kVisibleChild, QRect(10, 10, 40, 18), stage.frame, 1);
    g_buddy->SetWindowText(text);
    auto* spin = new CSpinButtonCtrlEx;
    QCOMPARE(spin->m_strFormat, u"%d"_s);
    spin->Create(kVisibleChild, QRect(50, 10, 16, 18), stage.frame, 2);
    spin->SetBuddy(g_buddy);
    if (rangeSet) spin->SetRange(0, 100);
    // The position differs from the number in the text on purpose of the check: 7 becomes 8 while
    // 50 becomes 51, so the new text comes from the old text and not from the position.
    spin->SetPos(50);
    spin->m_strFormat = format;
    spin->m_pfnOnDeltaPos = &spinDelta;

    // A real click on the arrow.
    const QList<QToolButton*> arrows = spin->findChildren<QToolButton*>();
    QCOMPARE(arrows.size(), 2);
    const Qt::ArrowType wanted = up ? Qt::UpArrow : Qt::DownArrow;
    // The arrow is chosen by its type, so the order in which the children are found does not
    // matter.
    QToolButton* arrow = arrows[0]->arrowType() == wanted ? arrows[0] : arrows[1];
    QTest::mouseClick(arrow, Qt::LeftButton);
    // Up with the range set gives 1 and down gives -1. Up with the range unset gives -1, since
    // both the direction and the range decide the sign.
    const int delta = (up == rangeSet) ? 1 : -1;
    QCOMPARE(g_toolkitCalls, QStringList{u"delta %1 %2"_s.arg(delta).arg(text)});
    QCOMPARE(g_buddy->GetWindowText(), after);
    QCOMPARE(spin->GetPos(), 50 + delta);
}

void TestToolkit::listAndTabsReportTheLearnerOnly()
{
    RunStage stage;
    QVERIFY(TestGuard::WindowExposed(&stage.host));
    auto* list = new CListBoxEx;
    list->Create(kVisibleChild | ListBoxStyle::Notify, QRect(10, 10, 100, 80), stage.frame, 1);
    list->m_pfnOnSelChange = &note<CListBoxEx>;
    for (const QString& s : {u"一"_s, u"二"_s, u"三"_s}) list->AddString(s);
    // The callback is already in place, so the empty log shows that a selection made by code is
    // silent.
    list->SetCurSel(1);
    QVERIFY(g_toolkitCalls.isEmpty());
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    QCOMPARE(g_toolkitCalls, QStringList{u"CListBoxEx"_s});
    QCOMPARE(list->GetCurSel(), 2);
    QCOMPARE(list->GetText(2), u"三"_s);

    // Without asking for notifications the list reports nothing.
    auto* quiet = new CListBoxEx;
    quiet->Create(kVisibleChild, QRect(120, 10, 100, 80), stage.frame, 1);
    quiet->m_pfnOnSelChange = &note<CListBoxEx>;
    quiet->AddString(u"a"_s);
    quiet->AddString(u"b"_s);
    QTest::mouseClick(quiet->viewport(), Qt::LeftButton, {},
                      quiet->visualItemRect(quiet->item(1)).center());
    QCOMPARE(quiet->GetCurSel(), 1);
    // Still the single entry from the first list, although the quiet one did change its selection.
    QCOMPARE(g_toolkitCalls.size(), 1);

    g_toolkitCalls.clear();
    auto* tabs = new CTabCtrlEx;
    tabs->Create(kVisibleChild, QRect(10, 100, 300, 24), stage.frame, 1);
    tabs->m_pfnOnSelChange = &note<CTabCtrlEx>;
    QCOMPARE(tabs->InsertItem(0, u"常规"_s), 0);
    QCOMPARE(tabs->InsertItem(1, u"视图"_s), 1);
    // With two tabs present, index 5 lies past the end: the tab is refused, not appended.
    QCOMPARE(tabs->InsertItem(5, u"过远"_s), -1);
    QCOMPARE(tabs->SetCurSel(1), 0);
    QVERIFY(g_toolkitCalls.isEmpty());
    // Tab 1 is current, so a click on tab 0 is a real change.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(g_toolkitCalls, QStringList{u"CTabCtrlEx"_s});
    QCOMPARE(tabs->GetCurSel(), 0);
}

void TestToolkit::treeReportsEverySelection()
{
    RunStage stage;
    QVERIFY(TestGuard::WindowExposed(&stage.host));
    auto* tree = new CTreeCtrlEx;
    tree->Create(kVisibleChild, QRect(10, 10, 200, 150), stage.frame, 1);
    QTreeWidgetItem* root = tree->InsertItem(u"演示文稿"_s);
    QTreeWidgetItem* first = tree->InsertItem(u"第一张"_s, root);
    QTreeWidgetItem* third = tree->InsertItem(u"第三张"_s, root);
    // Inserted last but placed after the first child, so it takes index 1 and pushes the third to
    // 2.
    QTreeWidgetItem* second = tree->InsertItem(u"第二张"_s, root, first);
    QCOMPARE(root->indexOfChild(second), 1);
    QCOMPARE(root->indexOfChild(third), 2);
    // Children of a collapsed item have no visible rectangle, and the click below needs one.
    tree->Expand(root, true);
    tree->m_pfnOnSelChanged = &note<CTreeCtrlEx>;

    // Unlike the list and the tabs, the tree also reports a selection made by code, so the count
    // is 1 here and 2 after the click.
    QVERIFY(tree->SelectItem(second));
    QCOMPARE(g_toolkitCalls.size(), 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(third).center());
    QCOMPARE(g_toolkitCalls.size(), 2);
    QCOMPARE(tree->GetItemText(tree->GetSelectedItem()), u"第三张"_s);
}

void TestToolkit::trackbar()
{
    RunStage stage;
    auto* slider = new CSliderCtrlEx;
    slider->Create(kVisibleChild, QRect(10, 10, 200, 24), stage.frame, 1);
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    slider->m_pfnOnReleasedCapture = &note<CSliderCtrlEx>;
    slider->m_pfnOnScroll = [](CSliderCtrlEx*) {
        g_toolkitCalls << u"scroll"_s;
        return 0;
    };
    // Its own moves call nothing until the mouse lets go.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(150, 12));
    QVERIFY(g_toolkitCalls.isEmpty());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(150, 12));
    QCOMPARE(g_toolkitCalls, QStringList{u"CSliderCtrlEx"_s});
    QVERIFY(slider->GetPos() > 0);
    // The scroll callback hangs on this handler. The press and release above logged only the
    // released capture.
    slider->OnHScroll(0, 0);
    QCOMPARE(g_toolkitCalls.last(), u"scroll"_s);

    auto* vertical = new CSliderCtrlEx;
    vertical->Create(kVisibleChild | TrackbarStyle::Vertical, QRect(10, 40, 24, 200), stage.frame,
                     1);
    QCOMPARE(vertical->orientation(), Qt::Vertical);
}

void TestToolkit::richEdit()
{
    RunStage stage;
    auto* edit = new CRichEditCtrlEx;
    edit->Create(kVisibleChild | EditStyle::MultiLine, QRect(10, 10, 200, 80), stage.frame, 1);
    edit->m_pfnOnUpdate = &richUpdate;
    edit->m_pfnOnChange = &richChange;
    edit->m_pfnOnKillFocus = &note<CRichEditCtrlEx>;
    edit->SetWindowText(u"标题"_s);
    // Setting the text from code does notify, once each and update first, and both callbacks
    // already see the new text.
    QCOMPARE(g_toolkitCalls, (QStringList{u"update 标题"_s, u"change 标题"_s}));
    QFocusEvent out(QEvent::FocusOut);
    // The event is delivered directly and at once, so the test does not depend on which window is
    // active.
    QApplication::sendEvent(edit, &out);
    QCOMPARE(g_toolkitCalls.last(), u"CRichEditCtrlEx"_s);
}

void TestToolkit::addressAndProgress()
{
    RunStage stage;
    auto* address = new CIPAddressCtrlEx;
    address->Create(kVisibleChild, QRect(10, 10, 140, 20), stage.frame, 1);
    QVERIFY(address->IsBlank());
    quint32 value = 1;
    // The result is 0 for a blank box and 4 for a full address.
    QCOMPARE(address->GetAddress(value), 0);
    address->SetAddress(192, 168, 0, 7);
    QCOMPARE(address->GetAddress(value), 4);
    // The first field is the top byte: 192, 168, 0, 7 are C0, A8, 00, 07 in hex.
    QCOMPARE(value, 0xC0A80007u);
    // A field typed above 255 becomes 255 when the box is left.
    address->ClearAddress();
    address->setCursorPosition(0);
    QTest::keyClicks(address, u"300"_s);
    // Stands in for leaving the box, which is when 300 is cut to 255. All four fields then count
    // as filled, though only the first was typed.
    emit address->editingFinished();
    QCOMPARE(address->GetAddress(value), 4);
    QCOMPARE(value >> 24, 255u);

    auto* progress = new CProgressCtrlEx;
    progress->Create(kVisibleChild, QRect(10, 40, 140, 16), stage.frame, 1);
    QVERIFY(!progress->isTextVisible());
    progress->SetRange(0, 25);
    QCOMPARE(progress->SetPos(20), 0);
    // Returns the position before the step. With the usual step of 10, 20 becomes 30, which is 5
    // past the top of 25, so the bar lands on 5.
    QCOMPARE(progress->StepIt(), 20);
    QCOMPARE(progress->GetPos(), 5);  // past the top it starts again
}

void TestToolkit::everyControlBelongsToTheRun()
{
    RunStage stage;
    QList<QPointer<QWidget>> controls;
    const QRect r(10, 10, 50, 20);
    auto* a = new CIPAddressCtrlEx;
    a->Create(kVisibleChild, r, stage.frame, 1);
    auto* b = new CListBoxEx;
    b->Create(kVisibleChild, r, stage.frame, 1);
    auto* c = new CProgressCtrlEx;
    c->Create(kVisibleChild, r, stage.frame, 1);
    auto* d = new CRichEditCtrlEx;
    d->Create(kVisibleChild, r, stage.frame, 1);
    auto* e = new CSliderCtrlEx;
    e->Create(kVisibleChild, r, stage.frame, 1);
    auto* f = new CSpinButtonCtrlEx;
    f->Create(kVisibleChild, r, stage.frame, 1);
    auto* g = new CTabCtrlEx;
    g->Create(kVisibleChild, r, stage.frame, 1);
    auto* h = new CTreeCtrlEx;
    h->Create(kVisibleChild, r, stage.frame, 1);
    controls << a << b << c << d << e << f << g << h;
    for (const QPointer<QWidget>& w : controls) {
        // These checks need the live run and its font, so they come before the reset.
        QVERIFY(stage.run->m_arrWindows.contains(w.data()));
        QCOMPARE(w->font(), *Globals::m_pFont);
        QVERIFY(w->isVisible());
    }
    // Ending the run must destroy all eight controls, while the stage's host window is still
    // there.
    stage.run.reset();
    for (const QPointer<QWidget>& w : controls) QVERIFY(!w);
}

QUILLON_TEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"

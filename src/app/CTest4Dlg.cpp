#include "CTest4Dlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/CExamDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CQuillonDlg.h"
#include "app/CTest5Dlg.h"
#include "app/CTestPlayDlg.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/Globals.h"
#include "engine/CFrame.h"
#include "engine/CFrameMgr.h"
#include "engine/CHelpDlg.h"
#include "platform/base/Clock.h"
#include "platform/base/MsgBox.h"
#include "platform/desktop/InputMethods.h"
#include "platform/ui/AltF4Watch.h"
#include "platform/ui/FontMapper.h"
#include "platform/ui/InputState.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

namespace {

// Client size of the toolbar and its button grid.
constexpr int kWidth = 220;
constexpr int kHeight = 178;
constexpr int kButtonWidth = 68;
constexpr int kButtonHeight = 24;

constexpr int kGridWidth = 300;
constexpr int kGridHeight = 167;
constexpr int kNotesWidth = 350;
constexpr int kNotesHeight = 420;

CTestPlayDlg* hostPage()
{
    CQuillonDlg* main = CQuillonDlg::Main();
    return main ? main->m_pTestPlayDlg : nullptr;
}

// A popup of the toolbar kept within the screen.
QRect onScreen(QRect rect)
{
    const QRect screen = CQuillonDlg::ScreenRect();
    rect.moveLeft(qBound(screen.left(), rect.left(), screen.right() + 1 - rect.width()));
    rect.moveTop(qBound(screen.top(), rect.top(), screen.bottom() + 1 - rect.height()));
    return rect;
}

}  // namespace

CTest4Dlg::CTest4Dlg(QWidget* pParent)
    : Window(pParent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    Globals::m_pTestToolbar = this;
    // No caption until the first question change. The window system shows the
    // program's name for an empty title; a blank one shows nothing.
    setWindowTitle(u" "_s);
    setFont(FontMapper::FontFromPoints(u"宋体"_s, 10));
    // Keys typed while the toolbar is active reach the question once; Enter
    // and Escape end here.
    KeyRouter::SetRoute(this, KeyRouter::ForwardConsumeEnterEscape);
    AltF4Watch::Guard(this, [] {
        if (CQuillonDlg* main = CQuillonDlg::Main()) main->ForwardAltF4();
    });
}

CTest4Dlg::~CTest4Dlg()
{
    if (Globals::m_pTestToolbar == this) Globals::m_pTestToolbar = nullptr;
}

void CTest4Dlg::AddButton(int nID, const QString& text, void (CTest4Dlg::*handler)(), QPoint at)
{
    auto* button = new QPushButton(text, this);
    button->setGeometry(QRect(at, QSize(kButtonWidth, kButtonHeight)));
    // Keys typed during the test belong to the question, never to a button.
    button->setFocusPolicy(Qt::NoFocus);
    m_controls.insert(nID, button);
    connect(button, &QPushButton::clicked, this, handler);
}

bool CTest4Dlg::Create()
{
    if (!m_controls.isEmpty()) return true;
    setFixedSize(kWidth, kHeight);

    m_pTmEdit = new QPlainTextEdit(this);
    m_pTmEdit->setReadOnly(true);
    m_pTmEdit->setGeometry(4, 4, kWidth - 8, 64);
    m_controls.insert(IDC_TMTEXT, m_pTmEdit);
    m_pTimeLabel = new QLabel(this);
    m_pTimeLabel->setGeometry(4, 72, 90, 18);
    m_controls.insert(IDC_TIME, m_pTimeLabel);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setGeometry(96, 74, kWidth - 100, 14);
    m_pProgress->setTextVisible(false);
    m_controls.insert(IDC_PROGRESS, m_pProgress);

    // Three rows of three buttons.
    const struct {
        int id;
        const char* text;
        void (CTest4Dlg::*handler)();
    } buttons[] = {
        {IDC_PREV, "上一题", &CTest4Dlg::OnPrevQuestion},
        {IDC_NEXT, "下一题", &CTest4Dlg::OnNextQuestion},
        {IDC_REDO, "重做本题", &CTest4Dlg::OnRedoQuestion},
        {IDC_MARK, "标识本题", &CTest4Dlg::OnMarkQuestion},
        {IDC_GRID, "选题", &CTest4Dlg::ShowQuestionGrid},
        {IDC_END, "结束考试", &CTest4Dlg::EndExam},
        {IDC_CANDIDATE, "考生信息", &CTest4Dlg::OnCandidateInfo},
        {IDC_HINT, "操作提示", &CTest4Dlg::ShowOperationHint},
        {IDC_INPUT_METHOD, "输入法", &CTest4Dlg::ChooseInputMethod},
    };
    for (int i = 0; i < 9; ++i)
        AddButton(buttons[i].id, QString::fromUtf8(buttons[i].text), buttons[i].handler,
                  QPoint(4 + (i % 3) * (kButtonWidth + 4), 94 + (i / 3) * (kButtonHeight + 4)));
    hide();
    return OnInitDialog();
}

bool CTest4Dlg::OnInitDialog()
{
    if (m_pTest) {
        // A test counts only itself: nothing done, nothing visited yet.
        for (CTestTM* slot : std::as_const(m_pTest->m_arrTestTM)) {
            if (slot->m_pTM) slot->m_pTM->m_bDoneInTest = 0;
            slot->m_nState = 0;
        }
    }
    m_strTmText = QuestionText(1);
    m_pProgress->setRange(0, 50);
    m_pProgress->setValue(0);
    UpdateControls();
    m_tEnd = Clock::now() + kTestSeconds;
    SetTimer(IDT_EXAM_CLOCK, kClockPeriod);
    return true;
}

QString CTest4Dlg::QuestionText(int n) const
{
    if (!m_pTest || n < 1 || n > m_pTest->m_arrTestTM.size()) return {};
    const CTM* tm = m_pTest->m_arrTestTM[n - 1]->m_pTM;
    if (!tm) return {};
    // Course texts mark their line breaks with <BR>.
    QString desc = tm->m_strTmDesc;
    desc.replace(u"<BR>"_s, u"\n"_s, Qt::CaseInsensitive);
    return tm->m_strNo + desc;
}

void CTest4Dlg::UpdateControls()
{
    if (m_pTimeLabel) m_pTimeLabel->setText(m_strTime);
    if (m_pTmEdit && m_pTmEdit->toPlainText() != m_strTmText) m_pTmEdit->setPlainText(m_strTmText);
}

void CTest4Dlg::ShowTimeLeft(qint64 now)
{
    const qint64 minutes = (m_tEnd - now + 59) / 60;
    m_strTime = u"剩余%1分钟"_s.arg(minutes);
    // A clock set back must not push the bar out of its range.
    m_pProgress->setValue(int(std::clamp<qint64>(50 - minutes, 0, 50)));
    UpdateControls();
}

void CTest4Dlg::OnTimer(int nID)
{
    if (nID != IDT_EXAM_CLOCK) {
        Window::OnTimer(nID);
        return;
    }
    if (m_nState != Running) {
        KillTimer(IDT_EXAM_CLOCK);
        return;
    }
    const qint64 now = Clock::now();
    if (now <= m_tEnd) {
        ShowTimeLeft(now);
        return;
    }
    KillTimer(IDT_EXAM_CLOCK);
    m_nState = TimingOut;
    const QPointer<CTest4Dlg> self(this);
    MsgBox::show(u"考试结束时间已到，您不能再答题!"_s, u"重要提示"_s, MsgBox::Ok,
                 MsgBox::Information);
    if (self) FinishExam();
}

void CTest4Dlg::GoToQuestion(int n)
{
    if (m_nState != Running || !m_pTest || n < 1 || n > m_pTest->m_arrTestTM.size()) return;
    m_nCurrent = n;
    setWindowTitle(u"第%1题"_s.arg(n));
    CTestTM* slot = m_pTest->m_arrTestTM[n - 1];
    slot->m_nState = 1;
    if (slot->m_pTM) {
        m_strTmText = QuestionText(n);
        UpdateControls();
        Window::PostMessage(hostPage(), WM_EXAM_GOTO_QUESTION, n, 0);
        return;
    }
    // The host page keeps the question it runs.
    MsgBox::show(u"题目%1不存在，请与技术支持联系！"_s.arg(slot->m_nTmid));
}

void CTest4Dlg::OnRedoQuestion()
{
    GoToQuestion(m_nCurrent);
}

void CTest4Dlg::OnPrevQuestion()
{
    if (m_nState != Running) return;
    if (m_nCurrent > 1)
        GoToQuestion(m_nCurrent - 1);
    else
        MsgBox::show(u"已经到第1题"_s, u"不能再向上一题"_s, MsgBox::Ok, MsgBox::Error);
}

void CTest4Dlg::OnNextQuestion()
{
    if (m_nState != Running || !m_pTest) return;
    if (m_nCurrent < m_pTest->m_arrTestTM.size())
        GoToQuestion(m_nCurrent + 1);
    else
        MsgBox::show(u"已经到最后一题"_s, u"不能再向下一题"_s, MsgBox::Ok, MsgBox::Error);
}

void CTest4Dlg::OnCandidateInfo()
{
    MsgBox::show(u"考试时显示考生信息"_s);
}

void CTest4Dlg::OnMarkQuestion()
{
    if (m_nState != Running || !m_pTest) return;
    if (m_nCurrent >= 1 && m_nCurrent <= m_pTest->m_arrTestTM.size())
        m_pTest->m_arrTestTM[m_nCurrent - 1]->m_nState = 2;
}

void CTest4Dlg::EndExam()
{
    if (m_nState != Running || !m_pTest) return;
    // The boxes run the event loop: the clock may end the test meanwhile, and
    // the toolbar may be gone when they return.
    const QPointer<CTest4Dlg> self(this);
    if (Clock::now() < m_tEnd) {
        const int answer = MsgBox::show(u"考试时间未到,您确定要交卷吗"_s, u"考试时间询问"_s,
                                        MsgBox::YesNo, MsgBox::Information);
        if (!self || m_nState != Running || answer != MsgBox::IdYes) return;
    }
    bool unfinished = false;
    for (const CTestTM* slot : std::as_const(m_pTest->m_arrTestTM))
        if (slot->m_nState == 0 || slot->m_nState == 2) unfinished = true;
    if (unfinished) {
        const int answer = MsgBox::show(u"您还有题目未完成,您确定要交卷吗"_s, u"重要提示"_s,
                                        MsgBox::YesNo, MsgBox::Information);
        if (!self || m_nState != Running || answer != MsgBox::IdYes) return;
    }
    FinishExam();
}

void CTest4Dlg::FinishExam()
{
    m_nState = Ended;
    KillTimer(IDT_EXAM_CLOCK);
    CQuillonDlg* main = CQuillonDlg::Main();
    CTestPlayDlg* host = hostPage();
    Window::PostMessage(host, WM_EXAM_GOTO_QUESTION, CTestPlayDlg::kStopPosition, 0);
    if (main) main->LeaveTestPlayMode();

    if (m_pTest) m_pTest->m_tEnd = Clock::now();
    if (main && m_pTest) {
        auto* result = new CTest5Dlg;
        result->m_pTest = m_pTest;
        // Its initialisation scores and stores the test before it writes its page.
        result->Create(main->Client());
        if (host) host->hide();
        if (result->IsPageShown()) {
            const QRect screen = CQuillonDlg::ScreenRect();
            result->resize(screen.size());
            result->show();
            result->raise();
        } else {
            delete result;
            main->OnButtonTest();
        }
    }
    CExamDlg::m_bTestBusy = 0;
    if (Globals::m_pTestToolbar == this) Globals::m_pTestToolbar = nullptr;
    // Not deleted here: a handler of the toolbar or of its grid may be on
    // the stack.
    hide();
    deleteLater();
}

QString CTest4Dlg::GridPage(const CTest& test)
{
    QString html = u"<html><head>"_s + HtmlPage::charsetMeta() +
                   u"<style type=\"text/css\">.fixedtd{width:28px;text-align:center;"
                   "padding:0}\r\ninput.btnSelTM{width:25px;padding:0;font-size:12px;"
                   "border:1px solid #555}</style></head>\r\n"
                   "<body background=\"img/bg_bottom.jpg\" bgproperties=fixed "
                   "style=\"overflow:hidden;margin:8px 10px 0 10px;background-attachment:"
                   "fixed\">\r\n<table width=\"280\" height=\"120\" border=\"1\" "
                   "cellpadding=\"0\" cellspacing=\"0\">\r\n"_s;
    static const char* const colours[] = {"lightgray", "green", "red"};
    for (int row = 0; row < 4; ++row) {
        html += u"<tr height=\"30\">"_s;
        for (int column = 0; column < 10; ++column) {
            const int p = 10 * row + column + 1;
            html += u"<td class=\"fixedtd\">"_s;
            if (p <= test.m_arrTestTM.size()) {
                const int state = qBound(0, test.m_arrTestTM[p - 1]->m_nState, 2);
                html +=
                    u"<input type=\"button\" class=\"btnSelTM\" id=\"%1\" value=\"%2\" "
                    "style=\"background-color:%3\">"_s.arg(p)
                        .arg(p, 2, 10, QChar(u'0'))
                        .arg(QLatin1String(colours[state]));
            } else {
                html += u"&nbsp;"_s;
            }
            html += u"</td>"_s;
        }
        html += u"</tr>\r\n"_s;
    }
    html +=
        u"</table>\r\n<table width=\"300\" height=\"24\"><tr><td align=\"center\">"
        "<input type=\"button\" id=\"btnSelectTM\" value=\"返回\" style=\"width:66px\">"
        "</td></tr></table>\r\n</body></html>"_s;
    return html;
}

void CTest4Dlg::ShowQuestionGrid()
{
    if (m_nState != Running || !m_pTest) return;
    const QString path = Globals::DataPath(u".SelectTM.htm"_s);
    if (!m_pGrid) {
        m_pGrid = new CHtmlDlg(nullptr, 1);
        m_pGrid->Create(CHtmlDlg::IDD_POPUP, this);
    }
    HtmlPage::show(*m_pGrid->View(), path, GridPage(*m_pTest));
    m_pGrid->setGeometry(
        onScreen(QRect(mapToGlobal(QPoint(0, 0)), QSize(kGridWidth, kGridHeight))));
    m_pGrid->show();
    m_pGrid->raise();
}

void CTest4Dlg::ShowOperationHint()
{
    if (m_nState != Running) return;
    const CQuillonDlg* main = CQuillonDlg::Main();
    const bool showHelp = main && main->m_pExamDlg && main->m_pExamDlg->m_bShowHelp;
    if (!showHelp) {
        if (!m_pNotes) {
            m_pNotes = new CHtmlDlg(nullptr, 1);
            m_pNotes->Create(CHtmlDlg::IDD_POPUP, this);
        }
        m_pNotes->Navigate(Globals::DataPath(u"czts.htm"_s));
        const QRect screen = CQuillonDlg::ScreenRect();
        m_pNotes->setGeometry(screen.right() + 1 - kNotesWidth, screen.bottom() + 1 - kNotesHeight,
                              kNotesWidth, kNotesHeight);
        m_pNotes->show();
        m_pNotes->raise();
        return;
    }

    // The blinking step hint of the current frame; its hint window stays hidden.
    const CFrameMgr* script = Globals::m_pCurrentFrameMgr;
    if (script && script->m_nCurFrame >= script->m_arrFrames.size()) return;
    CFrame* frame = Globals::m_pCurrentFrame;
    if (!frame) return;
    frame->OnBeforeShowHint();
    frame->m_bHintShown = !frame->m_bHintShown;
    if (!frame->m_bHintShown) {
        frame->PutHintAway();
        return;
    }
    if (CHelpDlg* hint = frame->CreateHintDlg()) {
        hint->hide();
        hint->Navigate(CHelpDlg::HintPagePath(script ? script->m_nCurFrame : 1));
        frame->OnTimer(IDT_BLINK);
        frame->SetTimer(IDT_BLINK, 800);
    }
}

void CTest4Dlg::ChooseInputMethod()
{
    InputMethods desktop;
    desktop.SetDeadline(m_inputMethodDeadline);
    // The list is asked while events go on: the test may end meanwhile. The
    // method it marks is the one of the window the learner types in, which
    // a framework may keep apart from this toolbar's.
    const QPointer<CTest4Dlg> self(this);
    const QList<InputMethodSource::Method> methods = desktop.MethodsFor(CQuillonDlg::Main());
    if (methods.isEmpty() || !self || !isVisible()) return;
    PopupMenu menu;
    // A name is text: an ampersand in it marks no mnemonic. The method in use
    // is checked, as the source says now: a switch told as failed that the
    // source carried out later shows as taken.
    for (int i = 0; i < methods.size(); ++i)
        menu.AppendItem(QString(methods[i].name).replace(u'&', u"&&"_s), i + 1, methods[i].current);
    const int chosen = menu.Track(InputState::CursorPos() + QPoint(0, 1), this);
    if (chosen < 1 || chosen > methods.size()) return;
    if (!desktop.SwitchFor(CQuillonDlg::Main(), methods[chosen - 1].key))
        MsgBox::show(u"输入法切换失败!"_s);
}

void CTest4Dlg::closeEvent(QCloseEvent* e)
{
    // The toolbar goes only with the end of the test. When it is the active
    // window, the window manager's Alt+F4 is a close request of the toolbar:
    // it is the running question's key, as on the main window (one that
    // AltF4Watch paired with its press never comes here).
    e->ignore();
    if (CQuillonDlg* main = CQuillonDlg::Main()) main->ForwardCloseAsAltF4();
}

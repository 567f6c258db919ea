/*
 * Builds the page's controls in code and turns clicks into steps of the current run. OnInitDialog
 * creates the controls, connects them and loads m_nRadio into the radio buttons; from then on a
 * click on a radio button switches which customise button is enabled. OnOK, OnCustomMenu and
 * OnHelpButton compare m_nTMID, and for 1045 also the run's current frame, before they move the
 * run forward, while OnCancel moves it back without such a test. EndDialog stores the result and
 * only hides the page.
 */
#include "CTS_SMDlg.h"

#include <QRadioButton>

#include "data/CKM.h"
#include "data/Globals.h"
#include "engine/CButtonST.h"
#include "engine/CFrameMgr.h"
#include "platform/ui/FontMapper.h"
#include "platform/ui/WindowStyle.h"

using namespace Qt::StringLiterals;

namespace {

// The page's layout in dialog units of its font (宋体, 10 points): 7 pixels
// to 4 units across, 14 pixels to 8 units down.
QRect dialogUnits(int x, int y, int w, int h)
{
    // Integer division drops the fraction: (14, 150, 140, 10) becomes x 24, y 262, width 245 and
    // height 17.
    return QRect(x * 7 / 4, y * 14 / 8, w * 7 / 4, h * 14 / 8);
}

constexpr quint32 kButtonStyle = WindowStyle::Child | WindowStyle::Visible | WindowStyle::TabStop;

}  // namespace

CTS_SMDlg::CTS_SMDlg(QWidget* pParent) : CBkDialog(IDD_STARTMENU_PAGE, pParent) {}

bool CTS_SMDlg::OnInitDialog()
{
    setFont(FontMapper::FontFromPoints(u"宋体"_s, 10));
    const auto button = [this](const QString& caption, QRect rect, int nID) {
        auto* b = new CButtonST;
        b->Create(caption, kButtonStyle, rect, this, nID);
        return b;
    };
    m_radioMenu = new QRadioButton(u"[开始]菜单(S)"_s, this);
    m_radioMenu->setGeometry(dialogUnits(14, 150, 140, 10));
    m_radioClassic = new QRadioButton(u"经典[开始]菜单(M)"_s, this);
    m_radioClassic->setGeometry(dialogUnits(14, 200, 140, 10));
    m_btnCustomMenu = button(u"自定义(C)..."_s, dialogUnits(170, 148, 55, 14), IDC_CUSTOM_MENU);
    m_btnCustomClassic =
        button(u"自定义(C)..."_s, dialogUnits(170, 198, 55, 14), IDC_CUSTOM_CLASSIC);
    // Help and exit have no caption; their faces are the pictures set below, when there is a
    // current CKM.
    m_btnHelp = button(QString(), dialogUnits(205, 3, 12, 10), IDC_HELP_BUTTON);
    m_btnExit = button(QString(), dialogUnits(219, 3, 12, 10), IDC_EXIT_BUTTON);
    m_btnOK = button(u"确定"_s, dialogUnits(69, 258, 50, 14), IDC_OK);
    m_btnCancel = button(u"取消"_s, dialogUnits(124, 258, 50, 14), IDC_CANCEL);
    m_btnApply = button(u"应用"_s, dialogUnits(179, 258, 50, 14), IDC_APPLY);

    connect(m_radioMenu, &QRadioButton::clicked, this, &CTS_SMDlg::OnRadioMenu);
    connect(m_radioClassic, &QRadioButton::clicked, this, &CTS_SMDlg::OnRadioClassic);
    connect(m_btnOK, &CButtonST::clicked, this, &CTS_SMDlg::OnOK);
    connect(m_btnCustomMenu, &CButtonST::clicked, this, &CTS_SMDlg::OnCustomMenu);
    connect(m_btnHelp, &CButtonST::clicked, this, &CTS_SMDlg::OnHelpButton);
    connect(m_btnCancel, &CButtonST::clicked, this, &CTS_SMDlg::OnCancel);
    UpdateData(false);

    // setChecked emits no clicked signal, so OnRadioMenu has not run; this sets by hand the state
    // that goes with the default m_nRadio of 0.
    m_btnCustomClassic->setEnabled(false);
    m_btnCustomMenu->SetTipText(u"允许"_s, 1);
    if (CKM* km = Globals::m_pCurrentKM) {
        // Each button its own decode of the picture, for both its states.
        m_btnHelp->SetStateBitmaps(km->GetImage(u"TaskAndSM\\btn_help_in.jpg"_s), 0,
                                   km->GetImage(u"TaskAndSM\\btn_help_in.jpg"_s), 0);
        m_btnExit->SetStateBitmaps(km->GetImage(u"TaskAndSM\\btn_exit_in.jpg"_s), 0,
                                   km->GetImage(u"TaskAndSM\\btn_exit_in.jpg"_s), 0);
    }
    return true;
}

void CTS_SMDlg::UpdateData(bool bSave)
{
    // The radio buttons are null until OnInitDialog has made them; a call before that changes
    // nothing in either direction.
    if (!m_radioMenu || !m_radioClassic) return;
    if (bSave) {
        // With neither button checked the result is -1, which fails the test for 1 in OnOK.
        m_nRadio = m_radioMenu->isChecked() ? 0 : m_radioClassic->isChecked() ? 1 : -1;
        return;
    }
    m_radioMenu->setChecked(m_nRadio == 0);
    m_radioClassic->setChecked(m_nRadio == 1);
}

void CTS_SMDlg::EndDialog(int nResult)
{
    m_nResult = nResult;
    hide();
}

void CTS_SMDlg::OnRadioMenu()
{
    m_btnCustomMenu->setEnabled(true);
    m_btnCustomClassic->setEnabled(false);
}

void CTS_SMDlg::OnRadioClassic()
{
    m_btnCustomClassic->setEnabled(true);
    m_btnCustomMenu->setEnabled(false);
}

void CTS_SMDlg::OnOK()
{
    // The radio handlers do not store the choice, so it has to be read from the controls before
    // the test. Outside question 1021 with the classic menu chosen, the page stays open.
    UpdateData(true);
    if (m_nTMID == 1021 && m_nRadio == 1) {
        EndDialog(IDOK);
        if (CFrameMgr* run = Globals::m_pCurrentFrameMgr) run->NextFrame();
    }
}

void CTS_SMDlg::OnCustomMenu()
{
    CFrameMgr* run = Globals::m_pCurrentFrameMgr;
    // For 1022 to 1030 the frame does not matter, and the page closes even without a run. Question
    // 1045 needs a run that stands at frame 3.
    const bool step =
        (m_nTMID >= 1022 && m_nTMID <= 1030) || (m_nTMID == 1045 && run && run->m_nCurFrame == 3);
    if (!step) return;
    EndDialog(IDOK);
    if (run) run->NextFrame();
}

void CTS_SMDlg::OnHelpButton()
{
    CFrameMgr* run = Globals::m_pCurrentFrameMgr;
    // The page stays visible here, as the step does not go through EndDialog.
    if (m_nTMID == 1045 && run && run->m_nCurFrame == 2) run->NextFrame();
}

void CTS_SMDlg::OnCancel()
{
    EndDialog(IDCANCEL);
    if (CFrameMgr* run = Globals::m_pCurrentFrameMgr) run->PrevFrame();
}

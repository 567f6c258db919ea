#include "CTaskAndSM.h"

#include "data/CKM.h"
#include "data/Globals.h"
#include "engine/CBkDialog.h"
#include "engine/CTS_SMDlg.h"

using namespace Qt::StringLiterals;

namespace {

// Made hidden from its template on the parent, with the picture as its face,
// sized to it, at the parent's origin.
void buildPage(CBkDialog* page, int nTemplate, QWidget* pParent, const QString& picture)
{
    page->Create(nTemplate, pParent);
    page->hide();
    page->SetBackground(CKM::CurrentImage(picture), 1, 1);
    page->FitToBackground();
    page->move(0, 0);
}

}  // namespace

CTaskAndSM::CTaskAndSM(QWidget* pParent) : m_pParent(pParent)
{
    Globals::m_pTaskAndSM = this;
    const QString menuPicture = u"TaskAndSM\\bk_sm.jpg"_s;
    m_pPage1 = new CBkDialog(pParent);
    buildPage(m_pPage1, CBkDialog::IDD_CHILD, pParent, menuPicture);
    m_pPage2 = new CBkDialog(m_pPage1);
    buildPage(m_pPage2, CBkDialog::IDD_CHILD, m_pPage1, menuPicture);
    m_pStartMenuPage = new CTS_SMDlg(m_pPage1);
    buildPage(m_pStartMenuPage, CBkDialog::IDD_STARTMENU_PAGE, m_pPage1,
              u"TaskAndSM\\bk_task.jpg"_s);
}

CTaskAndSM::~CTaskAndSM()
{
    if (Globals::m_pTaskAndSM == this) Globals::m_pTaskAndSM = nullptr;
}

/*
 * Turns a class's layout table into live windows and then drives them from button actions.
 * Construct makes the bar and its buttons, and BuildPanel makes single panels, at once for those
 * the table lists as built and otherwise on demand through Ensure. Window pointers are written
 * into members the derived class has bound, so the Bind calls must come before Construct. PanelAt
 * reads those same members back, which makes them the record of which panels exist. Run maps an
 * action to Ensure, Show and Hide calls, with m_bOpen remembering whether hovering may show
 * panels.
 */
#include "chrome/CChromeObject.h"

#include "chrome/CChromeButton.h"
#include "chrome/CChromeClass.h"
#include "data/CKM.h"
#include "engine/CBkDialog.h"
#include "engine/CFrame.h"
#include "platform/ui/WindowStyle.h"

using L = CChromeLayout;
using A = CChromeLayout::Act;

// Makes one empty slot per panel and no windows, because the derived class still has to bind its
// members. The class is held by reference and must outlive the object.
CChromeObject::CChromeObject(const CChromeClass& cls, CBkDialog* pParent, int x, int y)
    : m_bOpen(cls.layout.openAtStart),
      m_nX(x),
      m_nY(y),
      m_pParent(pParent),
      m_class(cls),
      m_slots(cls.layout.panels.size())
{
}

CChromeObject::~CChromeObject() = default;

const CChromeLayout& CChromeObject::layout() const
{
    return m_class.layout;
}

// Keeps the caller's array, not a copy; Construct later writes one pointer per table button into
// it. The count is checked only in builds with assertions, so the array must match the table.
void CChromeObject::BindButtons(CButtonST** ppButtons, int nCount)
{
    Q_ASSERT(nCount == layout().buttons.size());
    m_ppButtons = ppButtons;
}

void CChromeObject::BindPanel(const char* name, CBkDialog** ppPanel, CButtonST** ppItems,
                              int nCount)
{
    const int index = layout().panelIndex(QString::fromLatin1(name));
    Q_ASSERT(index >= 0 && nCount == layout().panels[index].items.size());
    // Without assertions an unknown name is ignored, since a negative index must not reach
    // m_slots.
    if (index < 0) return;
    m_slots[index] = {ppPanel, ppItems};
}

CChromeObject* CChromeObject::Instance() const
{
    return m_class.instance();
}

CButtonST* CChromeObject::MakeButton(const L::Button& def, QWidget* pParent, QPoint at, int* pWidth)
{
    auto* b = new CChromeButton(m_class, def);
    b->Create(QString(), WindowStyle::Child | WindowStyle::Visible | WindowStyle::ClipSiblings,
              QRect(at, QSize(0, 0)), pParent, def.id);
    const QImage in = CKM::CurrentImage(def.stem + QStringLiteral("_in.jpg"));
    b->SetStateBitmaps(in, 0, CKM::CurrentImage(def.stem + QStringLiteral("_out.jpg")), 0);
    // The button was created with zero size, so it can be sized only here, once its pictures are
    // set.
    b->FitToBitmap();
    if (def.tip) b->SetTipText(*def.tip, 1);
    if (def.click.act != A::None) b->m_pfnOnClick = &CChromeButton::OnClick;
    if (def.hover.act != A::None) b->m_pfnOnHover = &CChromeButton::OnHover;
    // A button without its hover picture takes no room in a row.
    if (pWidth) *pWidth = in.isNull() ? 0 : in.width();
    return b;
}

void CChromeObject::Construct()
{
    const L& l = layout();
    QWidget* host = m_pParent;
    QPoint offset = l.buttonsFromOrigin ? QPoint(m_nX, m_nY) : QPoint();
    if (!l.barBackground.isEmpty()) {
        auto* bar = new CBkDialog(CBkDialog::IDD_CHILD, m_pParent);
        bar->Create(CBkDialog::IDD_CHILD, m_pParent);
        bar->show();
        bar->SetBackground(CKM::CurrentImage(l.barBackground), 1, 1);
        bar->FitToBackground();
        bar->move(m_nX, m_nY);
        if (m_ppBar) *m_ppBar = bar;
        host = bar;
        // The buttons are now children of the bar, which already stands at the origin; adding the
        // origin again would shift them twice.
        offset = QPoint();
    }
    int right = offset.x();
    // The variable right holds the right edge of the previous button. If that edge is 27, a
    // flowing button with pos.x 6 lands at 33, and a picture 24 wide moves the edge to 57. Fixed
    // buttons ignore the edge but still set it for the next one.
    for (int k = 0; k < l.buttons.size(); ++k) {
        const L::Button& def = l.buttons[k];
        const QPoint at(def.flow ? right + def.pos.x() : offset.x() + def.pos.x(),
                        offset.y() + def.pos.y());
        int width = 0;
        CButtonST* b = MakeButton(def, host, at, &width);
        if (m_ppButtons) m_ppButtons[k] = b;
        right = at.x() + width;
    }
    for (int index : l.built) BuildPanel(index);
    if (l.constructRepositions) CFrame::RepositionPopups(m_pParent);
}

bool CChromeObject::Build(const QString& builder)
{
    const int index = layout().builderIndex(builder);
    if (index < 0) return false;
    BuildPanel(index);
    return true;
}

CBkDialog* CChromeObject::PanelAt(int index) const
{
    const Slot& s = m_slots.at(index);
    return s.panel ? *s.panel : nullptr;
}

void CChromeObject::BuildPanel(int index)
{
    const L& l = layout();
    const L::Panel& def = l.panels[index];
    const int tmpl =
        def.place.kind == L::Place::Screen ? CBkDialog::IDD_POPUP : CBkDialog::IDD_CHILD;
    auto* panel = new CBkDialog(tmpl, m_pParent);
    panel->Create(tmpl, m_pParent);
    panel->hide();
    panel->SetBackground(CKM::CurrentImage(def.background), 1, 1);
    panel->FitToBackground();
    if (m_slots[index].panel) *m_slots[index].panel = panel;

    const QPoint origin = l.placesFromOrigin ? QPoint(m_nX, m_nY) : QPoint();
    // A panel placed from another one's height counts a missing one as 0.
    const CBkDialog* ref = def.place.ref >= 0 ? PanelAt(def.place.ref) : nullptr;
    const QPoint at = def.place.at(origin, panel->height(), ref ? ref->height() : 0);
    if (m_pParent) {
        switch (def.place.kind) {
        case L::Place::Screen:
            m_pParent->AddRelativePopup(panel, at.x(), at.y());
            break;
        case L::Place::Direct:
            panel->move(at);
            break;
        default:
            m_pParent->AddPopup(panel, at.x(), at.y());
            break;
        }
    }

    // Item positions count from the panel's own corner, and the flow flag has no effect here.
    for (int k = 0; k < def.items.size(); ++k) {
        CButtonST* item = MakeButton(def.items[k], panel, def.items[k].pos, nullptr);
        if (m_slots[index].items) m_slots[index].items[k] = item;
        panel->m_arrChildren.append(item);
    }
    if (l.buildRepositions) CFrame::RepositionPopups(m_pParent);
}

void CChromeObject::Ensure(int index)
{
    if (PanelAt(index)) return;
    BuildPanel(index);
    CFrame::RepositionPopups(m_pParent);
}

void CChromeObject::Show(int index)
{
    if (CBkDialog* p = PanelAt(index)) {
        p->show();
        p->raise();
    }
}

void CChromeObject::Hide(int index)
{
    if (CBkDialog* p = PanelAt(index)) p->hide();
}

void CChromeObject::HideOwnLevel(int nLevel)
{
    const L& l = layout();
    for (int i = 0; i < l.panels.size(); ++i)
        if (l.panels[i].level == nLevel) Hide(i);
}

void CChromeObject::HideFromLevel(int nLevel)
{
    // Level 3 is the deepest one handled: HideFromLevel(2) hides level 3 and then 2, and an
    // argument of 4 hides nothing.
    for (int level = 3; level >= nLevel; --level) HideOwnLevel(level);
}

void CChromeObject::HideOwnPanels()
{
    HideFromLevel(0);
}

void CChromeObject::HideLevelOfInstance(int nLevel) const
{
    if (CChromeObject* target = Instance()) target->HideOwnLevel(nLevel);
}

void CChromeObject::Run(const L::Action& action)
{
    const L& l = layout();
    // The argument is a level for HideFrom and a panel index for Toggle, Switch, Open, OpenPath
    // and Cascade.
    const int p = action.arg;
    switch (action.act) {
    case A::None:
    case A::Getter:
        break;
    case A::Close:
        Close();
        break;
    case A::CloseLeave:
        Close();
        // Once menu mode is off, Switch shows nothing on hover until a Toggle turns it on again.
        m_bOpen = 0;
        break;
    case A::HideFrom:
        HideFromLevel(p);
        break;
    case A::Toggle:
        if (!m_bOpen) {
            m_bOpen = 1;
            Ensure(p);
            Show(p);
        } else {
            m_bOpen = 0;
            Close();
        }
        break;
    case A::Switch:
        Close();
        // Outside menu mode hovering shows nothing. With hoverBuilds it still builds the missing
        // panels of the path and leaves them hidden.
        if (!m_bOpen && !l.hoverBuilds) break;
        for (int q : l.path(p)) Ensure(q);
        if (m_bOpen)
            for (int q : l.path(p)) Show(q);
        break;
    case A::Open:
        // Hides the panels of the same level and deeper first, so opening a level 2 panel leaves
        // level 1 as it is.
        HideFromLevel(l.panels[p].level);
        Ensure(p);
        Show(p);
        break;
    case A::OpenPath:
        HideFromLevel(l.panels[p].level);
        for (int q : l.path(p)) {
            Ensure(q);
            Show(q);
        }
        break;
    case A::Cascade: {
        const QList<int> path = l.path(p);
        for (int q : path) {
            Ensure(q);
            Show(q);
        }
        // Hiding comes after showing and skips the path, so panels on it stay up without a break;
        // level 0 is left alone.
        for (int i = 0; i < l.panels.size(); ++i)
            if (l.panels[i].level >= 1 && !path.contains(i)) Hide(i);
        break;
    }
    case A::StartToggle: {
        bool shown = false;
        for (int i = 0; i < l.panels.size(); ++i)
            if (l.panels[i].level == 0 && PanelAt(i) && PanelAt(i)->isVisible()) shown = true;
        if (shown) {
            Close();
        } else {
            // Shows only panels that already exist; unlike Open, this builds nothing.
            for (int i = 0; i < l.panels.size(); ++i)
                if (l.panels[i].level == 0) Show(i);
        }
        break;
    }
    case A::StartHover:
        for (int i = 0; i < l.panels.size(); ++i)
            if (l.panels[i].level == 0) Show(i);
        HideFromLevel(1);
        break;
    }
}

CButtonST* CChromeObject::FindButton(const QString& stem) const
{
    QList<CButtonST*> all;
    if (m_ppButtons)
        for (int k = 0; k < layout().buttons.size(); ++k) all << m_ppButtons[k];
    for (int i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].items && PanelAt(i))
            for (int k = 0; k < layout().panels[i].items.size(); ++k) all << m_slots[i].items[k];
    for (CButtonST* b : all) {
        // The cast gives null for a null entry as well as for another button type, so unfilled
        // array places are skipped.
        auto* cb = qobject_cast<CChromeButton*>(b);
        if (cb && cb->m_strStem.compare(stem, Qt::CaseInsensitive) == 0) return b;
    }
    return nullptr;
}

CBkDialog* CChromeObject::Panel(const QString& name) const
{
    const int index = layout().panelIndex(name);
    return index < 0 ? nullptr : PanelAt(index);
}

QStringList CChromeObject::ShownPanels() const
{
    QStringList shown;
    for (int i = 0; i < m_slots.size(); ++i)
        if (PanelAt(i) && PanelAt(i)->isVisible()) shown << layout().panels[i].name;
    return shown;
}

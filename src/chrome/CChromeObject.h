#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <cstddef>

#include "chrome/CChromeLayout.h"
#include "engine/CRunObject.h"

class CBkDialog;
class CButtonST;
struct CChromeClass;

// The runtime of every simulated chrome class. An object builds its bar,
// buttons and panels from its class's layout table into the members its
// facade declares (panel pointers and item arrays, which scripts read), and
// runs the actions of its buttons. Panels are skinned dialogs registered as
// popups of the frame, which places them (CFrame::RepositionPopups); they are
// hidden until shown and raised whenever shown, so no later window covers an
// open menu. Every window registers with the running script and dies with it;
// the object belongs to the running script too.
//
// A facade (see CChromeFacade) declares the members, binds them in its
// constructor and then calls Construct():
//
//     BindButtons(m_pTopButtons);
//     BindPanel("01", &m_pDropDowns[0], m_pItems01);
//     Construct();
class CChromeObject : public CRunObject {
public:
    ~CChromeObject() override;

    const CChromeClass& chromeClass() const { return m_class; }
    const CChromeLayout& layout() const;

    // The class's own closing operation (ClosePanels, CloseAllMenus): hides
    // the panels of the object the instance getter returns.
    virtual void Close() = 0;

    // Runs a builder by its name after "Build" ("DropDown03", "Panel"):
    // a new panel with new items, hidden, replacing the panel's members. False
    // for a name the class does not have.
    bool Build(const QString& builder);
    // The button with that picture stem (any case) among the bar's buttons
    // and the current items of every built panel; none when there is none.
    CButtonST* FindButton(const QString& stem) const;
    // A panel by its table name ("03_06"), none until built.
    CBkDialog* Panel(const QString& name) const;
    // Names of the built panels that are shown, in table order.
    QStringList ShownPanels() const;

    // Runs one button action on this object (see CChromeLayout::Act).
    void Run(const CChromeLayout::Action& action);

    int m_bOpen = 0;  // menu mode
    int m_nX = 0;
    int m_nY = 0;
    CBkDialog* m_pParent = nullptr;  // the frame

protected:
    CChromeObject(const CChromeClass& cls, CBkDialog* pParent, int x, int y);

    void BindBar(CBkDialog** ppBar) { m_ppBar = ppBar; }
    void BindButtons(CButtonST** ppButtons, int nCount);
    template <std::size_t N>
    void BindButtons(CButtonST* (&buttons)[N])
    {
        BindButtons(buttons, int(N));
    }
    void BindPanel(const char* name, CBkDialog** ppPanel, CButtonST** ppItems, int nCount);
    template <std::size_t N>
    void BindPanel(const char* name, CBkDialog** ppPanel, CButtonST* (&items)[N])
    {
        BindPanel(name, ppPanel, items, int(N));
    }
    template <std::size_t R, std::size_t C>
    void BindPanel(const char* name, CBkDialog** ppPanel, CButtonST* (&cells)[R][C])
    {
        BindPanel(name, ppPanel, &cells[0][0], int(R * C));
    }
    // Builds the bar, its buttons and the panels the constructor builds.
    void Construct();

    // The object the class's instance getter returns.
    CChromeObject* Instance() const;
    // Hides this object's panels of one level.
    void HideOwnLevel(int nLevel);
    // Hides every panel of this object, the deepest level first.
    void HideOwnPanels();
    // The pattern's hide operations: the panels of one level of the object
    // the getter returns; nothing without one.
    void HideLevelOfInstance(int nLevel) const;

private:
    struct Slot {
        CBkDialog** panel = nullptr;
        CButtonST** items = nullptr;
    };

    CBkDialog* PanelAt(int index) const;
    void BuildPanel(int index);
    // Builds the panel when it is missing, then places the frame's popups.
    void Ensure(int index);
    void Show(int index);
    void Hide(int index);
    void HideFromLevel(int nLevel);
    CButtonST* MakeButton(const CChromeLayout::Button& def, QWidget* pParent, QPoint at,
                          int* pWidth);

    const CChromeClass& m_class;
    CBkDialog** m_ppBar = nullptr;
    CButtonST** m_ppButtons = nullptr;
    QList<Slot> m_slots;  // one per panel of the table
};

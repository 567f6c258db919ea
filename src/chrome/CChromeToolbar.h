#pragma once

#include "chrome/CChromeFacade.h"

// The closing operations of the toolbar and panel classes. Each hide
// operation hides the panels of one level of the object the instance getter
// returns (nothing without one); ClosePanels runs the three, the deepest
// first, and never changes m_bOpen. A class whose closing differs declares its
// own ClosePanels, which Close then calls.
template <class T>
class CChromeToolbar : public CChromeFacade<T> {
public:
    void ClosePanels()
    {
        HideThirdLevel();
        HideSubPanels();
        HideDropPanels();
    }
    void HideDropPanels() { this->HideLevelOfInstance(1); }
    void HideSubPanels() { this->HideLevelOfInstance(2); }
    void HideThirdLevel() { this->HideLevelOfInstance(3); }
    void Close() override { static_cast<T*>(this)->ClosePanels(); }

protected:
    using CChromeFacade<T>::CChromeFacade;
};

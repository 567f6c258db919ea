#pragma once

#include <QPointer>
#include <QWidget>

#include "engine/CRunObject.h"

// One popup that follows a skinned dialog: the window and where to put it
// (see CBkDialog::AddPopup and CBkDialog::AddRelativePopup).
class CPopupInfo : public CRunObject {
public:
    CPopupInfo() = default;

    int m_nX = 0;
    int m_nY = 0;
    QPointer<QWidget> m_pWnd;
};

#pragma once

#include <QPointer>
#include <QString>

#include "engine/CFrame.h"
#include "engine/CHelpInfo.h"
#include "engine/CRunObject.h"

// The description of one frame of a question, read from its frame file.
// Belongs to the running script.
class CFrameInfo : public CRunObject {
public:
    CFrameInfo() = default;

    QString m_strBackground;  // picture key: question number, backslash, picture name
    QString m_strFocus;       // focus outline text
    CHelpInfo m_helpInfo;
    int m_nIndex = 0;  // frame number, 1-based
    int m_bSetup = 0;  // the script's SetupFrame has run for it
    QPointer<CFrame> m_pFrame;
};

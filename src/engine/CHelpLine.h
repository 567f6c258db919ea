#pragma once

#include <QString>

#include "engine/CRunObject.h"
#include "platform/base/ColorRef.h"

// One hint line of a frame: one method of doing the frame's step. The method
// number scripts record is the line's 1-based position in its list. Belongs to
// the running script.
class CHelpLine : public CRunObject {
public:
    CHelpLine() = default;

    ColorRef m_crColor = 0;  // from the frame file; nothing draws with it
    QString m_strText;
    int m_bUsed = 0;    // used in this run or, with the database open, an earlier one
    int m_bStored = 0;  // its tb_st_tmmethod row exists
};

#pragma once

#include <QList>

class CHelpLine;

// The hints of one frame: where the hint window goes (relative to the frame)
// and how big it is (0 lets it size itself), and the hint lines in method
// order. The lines belong to the run, not to this list.
class CHelpInfo {
public:
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    QList<CHelpLine*> m_arrLines;
};

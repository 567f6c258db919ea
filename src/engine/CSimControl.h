#pragma once

#include <QRect>
#include <QtGlobal>

class QWidget;

// What the simulated controls of a question do alike. Each registers with the
// running script when it is constructed (the run destroys it; scripts never
// delete one), and its window is placed like a dialog control: a child of the
// frame at a rectangle, visible, enabled and reachable by Tab as its style
// bits say, in the shared control font.
class CSimControl {
public:
    CSimControl() = delete;

    static void Register(QWidget* pControl);
    // False, and nothing done, without a parent: a control lives on a frame.
    static bool Place(QWidget* pControl, quint32 style, const QRect& rect, QWidget* pParent);
    // The running script's shared control font (Globals::m_pFont), when there
    // is one.
    static void ApplyFont(QWidget* pControl);
};

#pragma once

#include "engine/CBkDialog.h"

// The picture panel shown on the last frame when a question is completed in
// practice. It has no controls and reacts to nothing; the engine builds and
// shows it.
class CFinishDlg : public CBkDialog {
    Q_OBJECT
public:
    explicit CFinishDlg(QWidget* pParent = nullptr) : CBkDialog(IDD_CHILD, pParent) {}
    CFinishDlg(int nTemplate, QWidget* pParent) : CBkDialog(nTemplate, pParent) {}
};

#pragma once

class CFrameMgr;
class QWidget;

// Turns a question number into a running question: constructs the number's
// script class (CTMFactory), makes it the running script
// (Globals::m_pCurrentFrameMgr), links its question record, extracts its pack,
// reads the frame file and builds the hidden frame windows at (x, y) of the
// owner, which also receives WM_QUESTION_FINISHED. mode is the help-button
// flag. The caller owns the result. A number without a script class, or
// outside 1001-1400, gives none and leaves the running script as it was; so
// does a box of the building (a pack missing) whose closing click left the
// question, the host deleting the script meanwhile.
CFrameMgr* CreateTM(QWidget* pOwner, int x, int y, int mode, int nNumber);

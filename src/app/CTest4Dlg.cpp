#include "CTest4Dlg.h"

void CTest4Dlg::GoToQuestion(int) {}

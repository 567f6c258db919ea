#include "CTestPlayDlg.h"

CTestPlayDlg::CTestPlayDlg() : HtmlDialog(IDD, ChildPage) {}

/*
 * Compares the main window's page count with the one taken at construction; a missing main window
 * counts as 0.
 */
#include "CStepMark.h"

#include "app/CQuillonDlg.h"

CStepMark::CStepMark(const quint64& changes)
    : m_changes(changes), m_nChanges(changes), m_nPages(Pages())
{
}

bool CStepMark::PageStands() const
{
    return Pages() == m_nPages;
}

quint64 CStepMark::Pages()
{
    const CQuillonDlg* main = CQuillonDlg::Main();
    return main ? main->PageChanges() : 0;
}

#include "CVideoPlayDlg.h"

#include <QPainter>

CVideoPlayDlg::CVideoPlayDlg(QWidget* pParent) : Window(pParent) {}

bool CVideoPlayDlg::Create(QWidget* pParent)
{
    setParent(pParent);
    hide();
    return true;
}

void CVideoPlayDlg::ClearPlaylist()
{
    m_arrPlaylist.clear();
}

void CVideoPlayDlg::AddToPlaylist(CVideo* pVideo)
{
    m_arrPlaylist.append(pVideo);
}

void CVideoPlayDlg::GoToSection(int n)
{
    m_nSectionCount = PlaylistSize();
    if (n < 1 || n > m_nSectionCount) return;
    m_nCurSection = n;
    m_pCurVideo = m_arrPlaylist[n - 1];
}

void CVideoPlayDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(16, 84, 157));
}

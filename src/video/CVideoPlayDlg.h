#pragma once

#include <QList>

#include "platform/ui/Window.h"

class CVideo;

// The lesson video player page of the main window. Only what the lesson list
// and the main window use of it is here yet: the page, its playlist and the
// section it is asked to go to; playback follows with the player.
class CVideoPlayDlg : public Window {
    Q_OBJECT
public:
    enum { IDD = 149 };

    explicit CVideoPlayDlg(QWidget* pParent = nullptr);

    // Makes the page a hidden child of pParent.
    bool Create(QWidget* pParent);

    void ClearPlaylist();
    void AddToPlaylist(CVideo* pVideo);
    int PlaylistSize() const { return int(m_arrPlaylist.size()); }
    // Makes section n (1-based) of the playlist the current one.
    void GoToSection(int n);

    int m_nCurSection = 1;
    int m_nSectionCount = 0;
    CVideo* m_pCurVideo = nullptr;
    QList<CVideo*> m_arrPlaylist;  // not owned

protected:
    void paintEvent(QPaintEvent* e) override;
};

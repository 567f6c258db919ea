#pragma once

#include <QString>

#include "platform/web/HtmlDialog.h"

// The lesson list page of the main window: the lesson videos of the main
// window's subject, of one chapter or of all, written as .video.htm; a row or
// a typed number chooses the section at which the start button starts the
// player on exactly the listed videos.
class CVideoDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 107, IDR_HTML = 108 };

    explicit CVideoDlg(QWidget* pParent = nullptr);

    bool OnInitDialog() override;
    // Writes the list of a chapter (0: all chapters) and shows it in the page;
    // 0, or -1 when the page file cannot be written (it shows from memory).
    int BuildVideoListPage(int nZjid);
    int OnBtnStart();
    int OnBtnHelp();
    // Fills the player's playlist and shows the player; 0, or 1 when the
    // playlist is empty.
    int StartPlaylist();

    int m_nStartSection = 1;  // section of the last start, kept between starts
    int m_nChapterFilter = 0;
    QString m_strSeq;

    // The number column: the file name between its first and its last dot.
    static QString NumberText(const QString& strFileName);
};

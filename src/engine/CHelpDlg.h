#pragma once

#include <QByteArray>
#include <QString>

#include "engine/CBkDialog.h"

class CFrameInfo;
class CHelpInfo;
class QPainter;
class QTextBrowser;

// The hint window of a frame: a small bordered popup listing the frame's hint
// lines, the methods already used marked with a small picture. Creating it
// writes the hint page `.help<frame>.htm` into the data folder, shows it,
// sizes the window and attaches it to its frame as a relative popup at the
// hint position. The page is plain text with line breaks and one picture, so
// a text browser shows it. Keys go to the script as on a frame.
//
// It is a window of its own, so that a hint the frame file places past the
// player's edge shows whole, yet it belongs to its frame as a child would:
// shown only while the frame is, it follows the frame where it moves.
class CHelpDlg : public CBkDialog {
    Q_OBJECT
public:
    explicit CHelpDlg(CFrameInfo* pFrameInfo, QWidget* pParent = nullptr);
    ~CHelpDlg() override;

    // Builds the hint page; true.
    bool OnInitDialog() override;
    // Writes, shows and sizes the page and attaches the window to its frame;
    // nothing for a frame without hint lines. A page that cannot be written
    // is reported (once for its reason in a run) and shown from memory.
    void BuildHintPage();
    // Shows the page file at path (GBK, pictures relative to the data folder);
    // the page this window could not write, from memory.
    void Navigate(const QString& path);

    // The hint texts, one paragraph each, wrapped into the client area.
    void DrawHintLines(QPainter& dc) const;

    // Shown or hidden by its users; on the screen only while its frame is.
    void setVisible(bool visible) override;

    // Where the hint page of frame number n is written.
    static QString HintPagePath(int nFrame);
    // The page's bytes: one line of GBK text.
    static QByteArray HintPage(const CHelpInfo& info);

    QTextBrowser* m_browser = nullptr;
    CFrameInfo* m_pFrameInfo = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Keys the page leaves end here, as on a frame.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ShowPage(const QString& folder, const QByteArray& page);
    // The page's picture sizes as a browser reads them, for the text view.
    static QString LenientSizes(QString html);
    // Width that shows the longest line without wrapping, border included.
    int MeasuredWidth() const;
    // The frame it belongs to, and the widgets whose moves move it.
    QWidget* Owner() const;
    void WatchOwner();
    void FollowOwner();

    bool m_bShown = false;  // as its users left it, whatever its frame does

    // The page built here that could not be written, and its file.
    QString m_strUnwrittenPath;
    QByteArray m_baUnwritten;
};

/*
 * Shows the hint lines of one frame as a small HTML page in a text view that keeps its place
 * beside the frame. On initialisation the page is built, written to the data folder, loaded
 * through Navigate and used to size the window. Event filters on the frame and the windows around
 * it drive position and visibility. m_bShown keeps what was asked for, while the window is on
 * screen only if its owner is visible too. A page that could not be written is kept in memory with
 * its path, and Navigate takes it from there.
 */
#include "CHelpDlg.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTextBrowser>
#include <QTextDocument>
#include <cmath>

#include "data/Globals.h"
#include "engine/CFrame.h"
#include "engine/CFrameInfo.h"
#include "engine/CHelpLine.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/RegularFile.h"
#include "platform/base/TextFile.h"
#include "platform/ui/KeyRouter.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/LocalTextDocument.h"

namespace {

constexpr int kLineHeight = 17;
constexpr int kExtraHeight = 25;
constexpr int kMaxWidth = 800;

const char kPageHead[] =
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head></head>"
    "<style type=\"text/css\">.fixedtd{color:#FF0000;position:relative;top: "
    "expression(tdis.parentElement.parentElement.parentElement.scrollTop)\t\t z-index:1;\t}"
    "\t</style><body  color=\"white\" leftmargin=\"5\" rightmargin=\"5\" topmargin= \"5\" "
    "style=\"font-size:10.0pt;color:red;font-family:宋体;overflow:hidden; border-width=0;   "
    "border-style:none\" >";
// The picture's path is relative to the page's folder, which ShowPage sets; LenientSizes makes the
// height readable for the text view.
const char kUsedMark[] = "(<img height = 16px src=\"img/img_r.png\">)";
const char kPageTail[] = "</body></html>";

}  // namespace

CHelpDlg::CHelpDlg(CFrameInfo* pFrameInfo, QWidget* pParent)
    : CBkDialog(IDD_HINT, pParent), m_pFrameInfo(pFrameInfo)
{
    KeyRouter::SetRoute(this, KeyRouter::ForwardConsumeEnterEscape);
    m_browser = new QTextBrowser(this);
    // Its pictures come from the data folder, which learners may write.
    m_browser->setDocument(new LocalTextDocument(m_browser));
    m_browser->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_browser->setLineWidth(1);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Unwrapped, the document is as wide as its longest line, which MeasuredWidth relies on. With
    // the scroll bars off, text beyond the window's edge is cut.
    m_browser->setLineWrapMode(QTextEdit::NoWrap);
    m_browser->setOpenLinks(false);
    m_browser->setContextMenuPolicy(Qt::NoContextMenu);
    m_browser->document()->setDocumentMargin(5);
    m_browser->setGeometry(rect());
}

CHelpDlg::~CHelpDlg() = default;

bool CHelpDlg::OnInitDialog()
{
    WatchOwner();
    BuildHintPage();
    return true;
}

QWidget* CHelpDlg::Owner() const
{
    // The guard empties when the frame window is deleted; the parent then stands in.
    if (m_pFrameInfo && m_pFrameInfo->m_pFrame) return m_pFrameInfo->m_pFrame;
    return parentWidget();
}

void CHelpDlg::WatchOwner()
{
    // A move of the frame or of any window it is in moves the hint; the
    // frame hears of being hidden or shown with any of them.
    for (QWidget* w = Owner(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        // Parents beyond the first top-level window do not contain the frame, so their moves do
        // not carry it along.
        if (w->isWindow()) break;
    }
}

void CHelpDlg::FollowOwner()
{
    if (m_pFrameInfo && m_pFrameInfo->m_pFrame) CFrame::RepositionPopups(m_pFrameInfo->m_pFrame);
}

void CHelpDlg::setVisible(bool visible)
{
    // Kept even when the owner is hidden: a hint asked for then stays off screen and appears once
    // the owner is shown.
    m_bShown = visible;
    const QWidget* owner = Owner();
    const bool onScreen = visible && (!owner || owner->isVisible());
    // Moves are ignored while the hint is hidden, so it is placed again before it appears.
    if (onScreen) FollowOwner();
    CBkDialog::setVisible(onScreen);
}

bool CHelpDlg::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::Move:
        if (isVisible()) FollowOwner();
        break;
    // setVisible(true) serves both cases because it checks the owner again: after Hide it takes
    // the hint off screen but leaves m_bShown set, so the next Show brings it back.
    case QEvent::Show:
    case QEvent::Hide:
        // A window minimised is the window manager's to hide with its own.
        if (watched == Owner() && !e->spontaneous() && m_bShown) setVisible(true);
        break;
    default:
        break;
    }
    return CBkDialog::eventFilter(watched, e);
}

QString CHelpDlg::HintPagePath(int nFrame)
{
    return Globals::DataPath(QStringLiteral(".help%1.htm").arg(nFrame));
}

QByteArray CHelpDlg::HintPage(const CHelpInfo& info)
{
    // The head holds Chinese text and is converted to GBK; the mark and the tail are ASCII, whose
    // bytes are the same there.
    QByteArray page = Gbk::encode(QString::fromUtf8(kPageHead));
    for (const CHelpLine* line : info.m_arrLines) {
        page += Gbk::encode(line->m_strText);
        if (line->m_bUsed) page += kUsedMark;
        page += "<BR>";
    }
    return page + kPageTail;
}

void CHelpDlg::BuildHintPage()
{
    if (!m_pFrameInfo) return;
    const CHelpInfo& info = m_pFrameInfo->m_helpInfo;
    if (info.m_arrLines.isEmpty()) return;

    const QString path = HintPagePath(m_pFrameInfo->m_nIndex);
    const QByteArray page = HintPage(info);
    if (Globals::m_strAppDir.isEmpty()) {
        MsgBox::show(QStringLiteral("文件创建失败!"));
        return;
    }
    // Replaced whole: a failed write leaves the previous page, not a cut one,
    // and the hint shows from memory.
    QString reason;
    // Cleared before writing, so that after a success Navigate reads the file and not an older
    // page from memory.
    m_strUnwrittenPath.clear();
    if (!TextFile::writeAtomic(path, page, &reason)) {
        HtmlPage::tellWriteFailure(QStringLiteral("文件创建失败!"), path, reason);
        m_strUnwrittenPath = path;
        m_baUnwritten = page;
    }
    Navigate(path);

    // Measured after Navigate, since the width comes from the loaded document.
    int width = MeasuredWidth();
    // Three lines give 3 * 17 + 25 = 76. The description's own size replaces both values only if
    // both are positive: 300 by 0 keeps the measured ones.
    int height = int(info.m_arrLines.size()) * kLineHeight + kExtraHeight;
    if (info.m_nWidth > 0 && info.m_nHeight > 0) {
        width = info.m_nWidth;
        height = info.m_nHeight;
    }
    resize(width, height);
    // A hidden window gets its resize event only when shown.
    m_browser->setGeometry(0, 0, width, height);
    if (CFrame* frame = m_pFrameInfo->m_pFrame) frame->AddRelativePopup(this, info.m_nX, info.m_nY);
}

void CHelpDlg::Navigate(const QString& path)
{
    const QString folder = QFileInfo(path).path();
    if (!m_strUnwrittenPath.isEmpty() && path == m_strUnwrittenPath) {
        ShowPage(folder, m_baUnwritten);
        return;
    }
    QByteArray page;
    if (RegularFile::read(path, page) != RegularFile::Ok) {
        // An unreadable file empties the view, so a previous page does not pass for this one.
        m_browser->clear();
        return;
    }
    ShowPage(folder, page);
}

void CHelpDlg::ShowPage(const QString& folder, const QByteArray& page)
{
    // The folder must be known before setHtml, which resolves the pictures against it. The cast
    // holds because the constructor installed this document type.
    static_cast<LocalTextDocument*>(m_browser->document())->SetFolder(folder);
    m_browser->setHtml(LenientSizes(Gbk::decode(page)));
}

QString CHelpDlg::LenientSizes(QString html)
{
    // A browser reads a picture's width or height from the digits it starts
    // with ("16px" is 16); the text view takes only a plain number and would
    // lay out the mark of a used method with no size, below its line.
    static const QRegularExpression size(
        QStringLiteral(R"((<img\b[^>]*?\b(?:width|height))\s*=\s*"?(\d+)(?:px)?"?)"),
        QRegularExpression::CaseInsensitiveOption);
    // For the used mark, "height = 16px" becomes "height=\"16\"".
    return html.replace(size, QStringLiteral(R"(\1="\2")"));
}

void CHelpDlg::DrawHintLines(QPainter& dc) const
{
    if (!m_pFrameInfo) return;
    QStringList texts;
    // Taken from the description and not from the page, so the marks of used methods are not
    // drawn.
    for (const CHelpLine* line : m_pFrameInfo->m_helpInfo.m_arrLines) texts << line->m_strText;
    dc.drawText(rect(), Qt::TextWordWrap, texts.join(u'\n'));
}

int CHelpDlg::MeasuredWidth() const
{
    const int border = 2 * m_browser->frameWidth();
    const qreal text = m_browser->document()->size().width();
    // Rounded up so the last pixel column is not lost: a text width of 203.4 with a border of 2
    // gives 206, and 850 is cut to 800.
    return qMin(int(std::ceil(text)) + border, kMaxWidth);
}

void CHelpDlg::keyPressEvent(QKeyEvent* e)
{
    // Accepted without further handling, so the key does not travel on to the parent.
    e->accept();
}

void CHelpDlg::resizeEvent(QResizeEvent* e)
{
    CBkDialog::resizeEvent(e);
    m_browser->setGeometry(QRect(QPoint(0, 0), e->size()));
}

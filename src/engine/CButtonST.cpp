/*
 * Runs a skinned button with two pictures, state colours, hover tracking, a tooltip and an
 * optional check mode, menu or link. The setters store state and request a repaint; DrawItem then
 * works out pressed, focused and disabled afresh and paints in layers, from the background up to
 * the blink outline. Mouse events feed TrackHover and CancelHover, which own m_bHover, while a
 * one-shot timer delays the hover report and leaveEvent stops a pending one. Clicks reach
 * OnClicked, which handles check, menu or link before the script callback. Create must precede the
 * check calls, since it derives check mode from the style.
 */
#include "CButtonST.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QEnterEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QUrl>

#include "data/Globals.h"
#include "engine/CFrameMgr.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/ui/InputState.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowStyle.h"

namespace {

// A picture file of the app folder is read only when it is a regular file
// (Globals::LoadPictureFile); one built into the program as it is.
QImage buttonPictureFile(const QString& path)
{
    return path.startsWith(u':') ? QImage(path) : Globals::LoadPictureFile(path);
}

// A copy of a picture in which every pixel of the key colour is transparent.
CButtonST::Picture makeTransparentCopy(const QImage& picture)
{
    CButtonST::Picture p;
    p.image = picture.convertToFormat(QImage::Format_ARGB32);
    p.width = p.image.width();
    p.height = p.image.height();
    const QRgb key = qRgb(255, 238, 255);
    for (int y = 0; y < p.height; ++y) {
        // The non-const scanLine detaches the image, so a source already in ARGB32 keeps its own
        // pixels.
        auto* line = reinterpret_cast<QRgb*>(p.image.scanLine(y));
        for (QRgb* px = line; px != line + p.width; ++px) {
            // Alpha is forced to opaque for the comparison only: 0x00FFEEFF and 0xFFFFEEFF both
            // match the key and become 0, fully transparent.
            if ((*px | 0xFF000000u) == key) *px = 0;
        }
    }
    return p;
}

// Buttons of every frame show the same chrome pictures, shared by the subject
// that decoded them; their transparent copies are made once per picture. An
// entry keeps its source, so a cache key is never reused by another picture;
// an entry whose source nobody else holds any more is dropped.
CButtonST::Picture transparentCopy(const QImage& picture)
{
    struct Entry {
        QImage source;
        CButtonST::Picture copy;
    };
    static QHash<qint64, Entry> cache;
    const auto hit = cache.constFind(picture.cacheKey());
    if (hit != cache.cend()) return hit->copy;
    // Pruned only on a miss, so hits stay cheap. A detached source is one whose last holder is
    // this cache; the copies do not count, because they have pixels of their own.
    cache.removeIf([](QHash<qint64, Entry>::iterator it) { return it->source.isDetached(); });
    const CButtonST::Picture copy = makeTransparentCopy(picture);
    cache.insert(picture.cacheKey(), Entry{picture, copy});
    return copy;
}

CButtonST::Picture iconPicture(const QImage& icon)
{
    CButtonST::Picture p;
    p.image = icon.convertToFormat(QImage::Format_ARGB32);
    p.width = p.image.width();
    p.height = p.image.height();
    return p;
}

QImage greyCopy(const QImage& icon)
{
    QImage grey = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb c = line[x];
            // Weighted brightness, cut to a whole number: pure red gives 0.299 * 255 = 76.245, so
            // 76 in all three components. Alpha is kept, so the icon's outline survives.
            const int l = int(0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c));
            line[x] = qRgba(l, l, l, qAlpha(c));
        }
    }
    return grey;
}

void draw3dRect(QPainter& dc, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    // The top and left lines stop one pixel short, which leaves the top-right and bottom-left
    // corners to the second colour. In a rectangle 10 wide at x 0, the top line covers 0 to 8 and
    // the right line takes column 9.
    dc.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
    dc.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
    dc.fillRect(r.left() + r.width() - 1, r.top(), 1, r.height(), bottomRight);
    dc.fillRect(r.left(), r.top() + r.height() - 1, r.width(), 1, bottomRight);
}

}  // namespace

CButtonST::CButtonST()
{
    const QPalette pal = QApplication::palette();
    const ColorRef face = QColorToColorRef(pal.color(QPalette::Button));
    const ColorRef text = QColorToColorRef(pal.color(QPalette::ButtonText));
    // Colours lie in pairs, background at the even index and text at the odd one, so ColorCount
    // has to stay even for i + 1 to remain in range.
    for (int i = 0; i < ColorCount; i += 2) {
        m_crStateColors[i] = face;
        m_crStateColors[i + 1] = text;
    }
    // Without tracking, Qt sends moves only while a button is held, and mouseMoveEvent could not
    // start a hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // The report comes from the event loop, not from inside the mouse event, and leaveEvent can
    // still cancel it within that millisecond.
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(1);
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] {
        if (m_pfnOnHover) m_pfnOnHover(this);
    });
    connect(this, &QAbstractButton::clicked, this, &CButtonST::OnClicked);
    CFrameMgr::RegisterWindow(this);
}

CButtonST::~CButtonST() = default;

bool CButtonST::Create(const QString& caption, quint32 style, const QRect& rect, QWidget* pParent,
                       int nID)
{
    setParent(pParent);
    setText(caption);
    setGeometry(rect);
    m_nID = nID;
    // Comes before the visibility step so that the first paint already knows the check mode and
    // default flag. The focus policy set below replaces the constructor's.
    PreSubclassWindow(style);
    setFocusPolicy((style & WindowStyle::TabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    setEnabled(!(style & WindowStyle::Disabled));
    setVisible(style & WindowStyle::Visible);
    return true;
}

void CButtonST::PreSubclassWindow(quint32 style)
{
    m_nButtonType = int(style & 0x1F);
    // A bit test, not an equality test, so the automatic check box counts as well. The flag is
    // only ever switched on here.
    if (m_nButtonType & ButtonType::CheckBox) m_bCheckMode = 1;
    // The default state moves into its own flag and the kind becomes a plain push button; DrawItem
    // reads the flag for the black frame.
    if (m_nButtonType == int(ButtonType::DefPushButton)) {
        m_bDefaultButton = 1;
        m_nButtonType = int(ButtonType::PushButton);
    }
}

void CButtonST::ReleasePictures()
{
    for (Picture& p : m_images) p = Picture();
    for (Picture& p : m_icons) p = Picture();
}

void CButtonST::Redraw(int bRepaint)
{
    if (bRepaint) update();
}

int CButtonST::SetStateBitmaps(const QImage& in, ColorRef, const QImage& out, ColorRef)
{
    // Clears the icons too, so a button holds either bitmaps or icons. A null in-picture therefore
    // leaves it with no picture at all, even when an out-picture is given. The two colours are
    // unused, as the transparent key is fixed in makeTransparentCopy.
    ReleasePictures();
    if (!in.isNull()) {
        m_images[0] = transparentCopy(in);
        if (!out.isNull()) m_images[1] = transparentCopy(out);
    }
    update();
    return 0;
}

int CButtonST::SetBitmapResources(const QString& in, ColorRef crIn, const QString& out,
                                  ColorRef crOut)
{
    return SetStateBitmaps(buttonPictureFile(in), crIn,
                           out.isEmpty() ? QImage() : buttonPictureFile(out), crOut);
}

int CButtonST::SetIconPair(const QImage& in, const QImage& out, bool bGreyOut)
{
    ReleasePictures();
    if (!in.isNull()) {
        m_icons[0] = iconPicture(in);
        // The grey copy wins over a supplied out-picture, which is then ignored.
        if (bGreyOut)
            m_icons[1] = iconPicture(greyCopy(in));
        else if (!out.isNull())
            m_icons[1] = iconPicture(out);
    }
    update();
    return 0;
}

int CButtonST::SetIconResources(const QString& in, const QString& out)
{
    const QImage inIcon = in.isEmpty() ? QImage() : buttonPictureFile(in);
    // Both names are checked before SetIconPair runs, so a failed load returns 1 and leaves the
    // present pictures in place. An empty name is no failure; it means no picture.
    if (!in.isEmpty() && inIcon.isNull()) return 1;
    const QImage outIcon = out.isEmpty() ? QImage() : buttonPictureFile(out);
    if (!out.isEmpty() && outIcon.isNull()) return 1;
    return SetIconPair(inIcon, outIcon);
}

void CButtonST::FitToBitmap()
{
    // Reads the bitmap set, not the icons, so the bitmaps have to be set first.
    resize(m_images[0].width, m_images[0].height);
}

int CButtonST::SetChecked(int nCheck, int bRepaint)
{
    if (m_bCheckMode) {
        // Here non-zero means checked, while SetCheck accepts only 1 and 2: a value of 3 checks
        // the button here and clears it there. Both store just 0 or 1, which DrawItem relies on
        // when it compares with 1.
        m_nCheckState = nCheck ? 1 : 0;
        Redraw(bRepaint);
    }
    return 0;
}

void CButtonST::SetCheck(int nCheck)
{
    if (!m_bCheckMode) return;
    m_nCheckState = (nCheck == 1 || nCheck == 2) ? 1 : 0;
    update();
}

void CButtonST::SetButtonStyle(quint32 type, int bRedraw)
{
    // Kinds other than these two leave the default flag as it was, and m_nButtonType does not
    // change.
    if (type == ButtonType::DefPushButton)
        m_bDefaultButton = 1;
    else if (type == ButtonType::PushButton)
        m_bDefaultButton = 0;
    Redraw(bRedraw);
}

void CButtonST::RefreshTip()
{
    // An inactive tip only blanks the widget's tooltip. Its text stays in m_tip, so ActivateTip
    // can bring it back.
    setToolTip(m_tip.hasTool && m_tip.active ? m_tip.text : QString());
}

void CButtonST::SetTipText(const QString& text, int bActivate)
{
    // A null string keeps the old tip, while an empty but non-null one replaces it.
    if (text.isNull()) return;
    m_tip.created = true;
    m_tip.hasTool = true;
    m_tip.text = text;
    m_tip.active = bActivate;
    RefreshTip();
}

int CButtonST::ActivateTip(int bActivate)
{
    if (m_tip.created && m_tip.hasTool) {
        m_tip.active = bActivate;
        RefreshTip();
    }
    return 0;
}

int CButtonST::SetFlatLook(int bFlat, int bRepaint)
{
    m_bFlatLook = bFlat ? 1 : 0;
    Redraw(bRepaint);
    return 0;
}

int CButtonST::SetImageAlign(int nAlign, int bRepaint)
{
    // Bad arguments are refused before anything changes, each with its own code: 4 for an
    // alignment, 3 for a colour index, 5 for a shade.
    if (nAlign < ImageLeft || nAlign > ImageRight) return 4;
    m_nImageAlign = nAlign;
    Redraw(bRepaint);
    return 0;
}

int CButtonST::SetStateColor(int nIndex, ColorRef crColor, int bRepaint)
{
    if (nIndex < 0 || nIndex >= ColorCount) return 3;
    m_crStateColors[nIndex] = crColor;
    Redraw(bRepaint);
    return 0;
}

int CButtonST::GetStateColor(int nIndex, ColorRef* pColor) const
{
    if (nIndex < 0 || nIndex >= ColorCount) return 3;
    if (pColor) *pColor = m_crStateColors[nIndex];
    return 0;
}

int CButtonST::ShiftStateColor(int nIndex, int nShade, int bRepaint)
{
    if (nIndex < 0 || nIndex >= ColorCount) return 3;
    if (nShade < -255 || nShade > 255) return 5;
    const QColor c = ColorRefToQColor(m_crStateColors[nIndex]);
    const int r = c.red(), g = c.green(), b = c.blue();
    // One amount for all three components, as far as none leaves 0 to 255.
    int shade = nShade;
    // The brightest component limits lightening and the darkest limits darkening, so the
    // differences between them survive. For (200, 100, 50), a shade of 80 is cut to 55 and gives
    // (255, 155, 105); -80 is cut to -50 and gives (150, 50, 0).
    if (shade > 0) shade = qMin(shade, 255 - qMax(r, qMax(g, b)));
    if (shade < 0) shade = qMax(shade, -qMin(r, qMin(g, b)));
    m_crStateColors[nIndex] = MakeColorRef(r + shade, g + shade, b + shade);
    Redraw(bRepaint);
    return 0;
}

int CButtonST::SetTrackInactive(int bTrack)
{
    m_bTrackInactive = bTrack ? 1 : 0;
    return 0;
}

int CButtonST::SetHoverCursor(const QString& resource, int bRepaint)
{
    // The old cursor goes first, so a picture that fails to load returns 1 with the button back on
    // its inherited cursor.
    m_hHoverCursor.reset();
    unsetCursor();
    if (!resource.isEmpty()) {
        const QPixmap pixmap(resource);
        if (pixmap.isNull()) return 1;
        m_hHoverCursor = QCursor(pixmap);
        setCursor(*m_hHoverCursor);
    }
    Redraw(bRepaint);
    return 0;
}

int CButtonST::SetHoverBorder(int bBorder, int bRepaint)
{
    m_bHoverBorder = bBorder ? 1 : 0;
    Redraw(bRepaint);
    return 0;
}

int CButtonST::SetFlatFocusRect(int bFlatFocus, int bRepaint)
{
    m_bFlatFocusRect = bFlatFocus ? 1 : 0;
    Redraw(bRepaint);
    return 0;
}

int CButtonST::SetCopyParentBk(int bRepaint)
{
    m_bCopyParentBk = 1;
    // Dropping the cached copy makes the next paint render the parent again, so a repeated call
    // also refreshes it.
    m_bmpParentBk = QPixmap();
    Redraw(bRepaint);
    return 0;
}

int CButtonST::SetLink(const QString& link)
{
    m_szLink = link.left(260);
    return 0;
}

int CButtonST::SetPopupMenu(int nMenuID, QObject* pTarget, int bRepaint)
{
    // As with the cursor, the old menu is gone even when the new ID is not found.
    m_hPopupMenu.reset();
    if (nMenuID != 0) {
        m_hPopupMenu = PopupMenu::Find(nMenuID);
        if (!m_hPopupMenu) return 1;
        m_hMenuTarget = pTarget;
    }
    Redraw(bRepaint);
    return 0;
}

void CButtonST::OnClicked()
{
    setFocus(Qt::MouseFocusReason);
    // Check mode comes before a menu, and a menu before a link; only the first that applies runs.
    if (m_bCheckMode) {
        m_nCheckState = !m_nCheckState;
        repaint();
    } else if (m_hPopupMenu) {
        if (const PopupMenu* sub = m_hPopupMenu->GetSubMenu(0)) {
            // DrawItem shows the button pressed while this flag is set. It is painted at once,
            // before Track takes over, and undone when Track returns.
            m_bMenuOpen = 1;
            repaint();
            const int command = sub->Track(mapToGlobal(QPoint(0, height())), this);
            m_bMenuOpen = 0;
            repaint();
            if (command && m_hMenuTarget)
                Window::PostMessage(m_hMenuTarget, WM_MENU_COMMAND, command, 0);
        }
    } else if (!m_szLink.isEmpty()) {
        // Only a web address opens, in the learner's browser, and silently
        // when it cannot.
        UrlOpener::open(QUrl(m_szLink));
    }
    // Runs last and in every mode, so the callback finds the check state already flipped and the
    // menu closed.
    if (m_pfnOnClick) m_pfnOnClick(this);
}

void CButtonST::TrackHover(const QPoint& pos, bool bReport)
{
    // A drag that began elsewhere does not light the button up, but one that began while it was
    // hovered is still followed, so that moving out can cancel the hover.
    if ((QGuiApplication::mouseButtons() & Qt::LeftButton) && !m_bHover) return;
    if (!m_bFlatLook) return;
    const bool over = rect().contains(pos) && (m_bTrackInactive || QApplication::activeWindow());
    if (!over) {
        CancelHover();
        return;
    }
    // Further moves over a hovered button end here, so the timer is not restarted by each of them.
    if (m_bHover) return;
    m_bHover = 1;
    repaint();
    // CancelHover leaves this flag alone. A hover lost to a focus or activation change is thus
    // still followed by the leave callback when the pointer really goes.
    m_bTrackingLeave = true;
    if (bReport) m_hoverTimer.start();
}

bool CButtonST::GoneFromUnderPointer() const
{
    const QPoint at = InputState::CursorPos();
    if (!rect().contains(mapFromGlobal(at))) return false;  // the pointer moved off
    if (!isVisible()) return true;
    // The pointer is still within the button's area, so what lies on top decides: another widget
    // there means the button was covered, while one of its own children does not count.
    const QWidget* top = window();
    const QWidget* under = top->childAt(top->mapFromGlobal(at));
    return under != this && !isAncestorOf(under);
}

void CButtonST::CancelHover()
{
    if (m_bFlatLook && m_bHover) {
        m_bHover = 0;
        repaint();
    }
}

void CButtonST::enterEvent(QEnterEvent* e)
{
    QAbstractButton::enterEvent(e);
    // Taken and cleared in one step, before the early return, so a note from one leave can affect
    // only the next entry. Comparing the move count as well as the position tells a pointer that
    // stayed from one that went away and came back.
    const std::optional<StillPointer> left = std::exchange(m_leftUnderStillPointer, std::nullopt);
    // Entered because the mouse button was released over it: as when entered
    // with the button held, the hover waits for the next move.
    if (InputState::LastMouseEvent() == QEvent::MouseButtonRelease) return;
    // Shown again under a pointer that has not moved since the button went
    // from under it (its panel hidden and shown again by its own hover
    // callback): hovered again, but no new entry, so no new hover report.
    const bool still = left && left->at == e->globalPosition().toPoint() &&
                       left->moves == InputState::MouseMoves();
    TrackHover(e->position().toPoint(), !still);
}

void CButtonST::leaveEvent(QEvent* e)
{
    QAbstractButton::leaveEvent(e);
    // Has to be read before the timer stops, since an inactive timer is the sign that the report
    // went out. A hover restored without a report also counts, which keeps repeated hiding and
    // showing quiet.
    const bool reported = m_bTrackingLeave && !m_hoverTimer.isActive();
    m_hoverTimer.stop();
    m_leftUnderStillPointer.reset();
    if (!m_bTrackingLeave) return;
    m_bTrackingLeave = false;
    if (reported && GoneFromUnderPointer())
        m_leftUnderStillPointer = StillPointer{InputState::CursorPos(), InputState::MouseMoves()};
    CancelHover();
    // Depends on tracking, not on the report, so it also runs when the pointer left before the
    // timer fired.
    if (m_pfnOnLeave) m_pfnOnLeave(this);
}

void CButtonST::mouseMoveEvent(QMouseEvent* e)
{
    QAbstractButton::mouseMoveEvent(e);
    TrackHover(e->position().toPoint());
}

void CButtonST::mousePressEvent(QMouseEvent* e)
{
    // The base class does not see right presses, so they cannot press or click the button;
    // accepting the event keeps it from the parent.
    if (e->button() == Qt::RightButton) {
        if (m_pfnOnRButtonDown) m_pfnOnRButtonDown(this);
        e->accept();
        return;
    }
    QAbstractButton::mousePressEvent(e);
}

void CButtonST::focusOutEvent(QFocusEvent* e)
{
    QAbstractButton::focusOutEvent(e);
    CancelHover();
}

void CButtonST::changeEvent(QEvent* e)
{
    QAbstractButton::changeEvent(e);
    switch (e->type()) {
    case QEvent::ActivationChange:
        if (!isActiveWindow()) CancelHover();
        break;
    case QEvent::EnabledChange:
        if (!isEnabled()) CancelHover();
        break;
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        // The cached parent background was painted with the old palette.
        m_bmpParentBk = QPixmap();
        break;
    default:
        break;
    }
}

void CButtonST::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    DrawItem(dc);
}

int CButtonST::PaintBackground(QPainter& dc, const QRect& rect)
{
    ColorRef color = m_crStateColors[ColorBkNormal];
    // Pressed and hovered share a colour and come before focus. The flags are those DrawItem has
    // just set, so this must be called from there.
    if (m_bHover || m_bPressed)
        color = m_crStateColors[ColorBkHover];
    else if (m_bFocused)
        color = m_crStateColors[ColorBkFocus];
    dc.fillRect(rect, ColorRefToQColor(color));
    return 0;
}

int CButtonST::PaintBorder(QPainter& dc, const QRect& rect)
{
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    if (m_bPressed)
        draw3dRect(dc, rect, shadow, light);
    else
        draw3dRect(dc, rect, light, shadow);
    return 0;
}

void CButtonST::DrawItem(QPainter& dc)
{
    // Set before the drawing starts, because the background and border helpers read these flags. A
    // checked button counts as pressed for as long as it stays checked.
    m_bPressed = m_bCheckMode ? (isDown() || m_nCheckState == 1) : (isDown() || m_bMenuOpen);
    m_bFocused = hasFocus();
    m_bDisabled = !isEnabled();
    const bool pushPressed = m_bPressed && !m_bCheckMode;

    QRect rc = rect();
    if (!m_bFlatLook && (m_bFocused || m_bDefaultButton)) {
        dc.setPen(Qt::black);
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(rc.adjusted(0, 0, -1, -1));
        // Background, border and focus rectangle move inside the black frame; picture and caption
        // keep using the full client area, so they do not shift when focus comes.
        rc.adjust(1, 1, -1, -1);
    }

    // Background.
    if (m_bCopyParentBk && parentWidget()) {
        if (m_bmpParentBk.isNull()) {
            m_bmpParentBk = QPixmap(size());
            m_bmpParentBk.fill(Qt::transparent);
            // Only the parent's own background is drawn. With its children included, this button
            // would be asked to paint itself from within its own paint.
            parentWidget()->render(&m_bmpParentBk, QPoint(), QRegion(geometry()),
                                   QWidget::DrawWindowBackground);
        }
        dc.drawPixmap(0, 0, m_bmpParentBk);
    } else {
        PaintBackground(dc, rc);
    }

    // Border.
    if (m_bPressed) {
        // A flat button has a border only if hover borders are on: sunken when pressed, raised
        // when hovered. The ordinary look uses a plain dark outline when pressed.
        if (m_bFlatLook && m_bHoverBorder) {
            PaintBorder(dc, rc);
        } else if (!m_bFlatLook) {
            dc.setPen(palette().color(QPalette::Dark));
            dc.setBrush(Qt::NoBrush);
            dc.drawRect(rc.adjusted(0, 0, -1, -1));
        }
    } else if (!m_bFlatLook) {
        qDrawWinButton(&dc, rc, palette(), false, nullptr);
    } else if (m_bHover && m_bHoverBorder) {
        PaintBorder(dc, rc);
    }

    // Picture: the in-picture while pressed or hovered, else the out-picture
    // when there is one.
    const bool useIcons = !m_icons[0].image.isNull();
    // Either set has the in-picture at 0 and the out-picture at 1.
    const Picture* pics = useIcons ? m_icons : m_images;
    // In check mode the picture follows the check state or a held press, and hovering does not
    // change it.
    const bool inState = m_bCheckMode ? m_bPressed : (m_bPressed || m_bHover);
    const Picture& pic = (inState || pics[1].image.isNull()) ? pics[0] : pics[1];
    const QRect client = rect();
    QRect captionRect = client;
    if (!pic.image.isNull()) {
        // Centred unless there is a caption, which then gets the space left over. With a client
        // 100 wide and a picture 32 wide, right alignment puts the picture at 65 and ends the
        // caption at 64; left alignment starts the caption at 35.
        QPoint at((client.width() - pic.width) / 2, (client.height() - pic.height) / 2);
        if (!text().isEmpty()) {
            switch (m_nImageAlign) {
            case ImageAbove:
                at.setY(3);
                captionRect.setTop(3 + pic.height);
                break;
            case ImageRight:
                at.setX(client.width() - pic.width - 3);
                captionRect.setRight(at.x() - 1);
                break;
            default:
                at.setX(3);
                captionRect.setLeft(3 + pic.width);
                break;
            }
        }
        if (pushPressed) at += QPoint(1, 1);
        if (m_bDisabled && m_bGreyWhenDisabled) {
            QStyleOption opt;
            opt.initFrom(this);
            dc.drawPixmap(at, style()->generatedIconPixmap(QIcon::Disabled,
                                                           QPixmap::fromImage(pic.image), &opt));
        } else {
            dc.drawImage(at, pic.image);
        }
    }

    // Caption.
    if (!text().isEmpty()) {
        // Moves with the picture by the same pixel, so the whole face seems to sink. Check-mode
        // buttons stay put.
        if (pushPressed) captionRect.translate(1, 1);
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        if (m_bDisabled) {
            dc.setPen(palette().color(QPalette::Light));
            // The light copy one pixel down and right must come first; the dark one over it gives
            // the etched look.
            dc.drawText(captionRect.translated(1, 1), flags, text());
            dc.setPen(palette().color(QPalette::Dark));
            dc.drawText(captionRect, flags, text());
        } else {
            const int index = (m_bHover || m_bPressed) ? ColorTextHover : ColorTextNormal;
            dc.setPen(ColorRefToQColor(m_crStateColors[index]));
            dc.drawText(captionRect, flags, text());
        }
    }

    // Focus rectangle.
    if (m_bFocused && (!m_bFlatLook || m_bFlatFocusRect)) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        // Measured from rc, so the rectangle starts 4 pixels in when the black frame is drawn and
        // 3 on a flat button.
        opt.rect = rc.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &dc, this);
    }

    // Blink outline, over everything else.
    if (m_bBlink) {
        dc.setPen(QPen(ColorRefToQColor(m_crBlink), 3));
        dc.setBrush(Qt::NoBrush);
        // The 3-pixel pen is centred half a pixel inside the edge, so it spans -1 to 2 and the
        // widget's clipping leaves two pixels visible on each side.
        dc.drawRect(QRectF(0.5, 0.5, client.width() - 1, client.height() - 1));
    }
}

/*
 * Draws the pictures that CChromePictures describes. DrawButton paints in layers: key-coloured
 * canvas, hover highlight, the marks that belong to the button's look, then the label text on top.
 * DrawPanel paints a background according to the panel's kind. Neither keeps state between calls,
 * and colours, text and encoding go through CDemoStyle. The positions of icons, check marks and
 * arrows here must agree with the margins that CChromePictures::LabelOf leaves, or text and marks
 * overlap.
 */
#include "demodata/CChromePainter.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "demodata/CDemoStyle.h"

using namespace Qt::StringLiterals;
using Button = CChromePictures::Button;
using Label = CChromePictures::Label;
using Panel = CChromePictures::Panel;
using Look = CChromePictures::Look;
using PanelKind = CChromePictures::PanelKind;

namespace {

// Draws one of fourteen outlined white figures inside r. The number wraps, so callers may count on
// past 13: shape 17 gives figure 3, the upright triangle. The painter's pen and brush stay changed
// afterwards, while antialiasing is switched off again so that later lines stay sharp.
void drawShape(QPainter& p, const QRect& r, int shape)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x20, 0x20, 0x60), 1));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    // The half pixel puts the one-pixel outline on pixel centres. A 20x20 cell leaves a 13x13
    // figure.
    const QRectF f = QRectF(r).adjusted(3.5, 3.5, -3.5, -3.5);
    QPainterPath path;
    switch (shape % 14) {
    case 0:
        path.addRect(f);
        break;
    case 1:
        path.addRoundedRect(f, 3, 3);
        break;
    case 2:
        path.addEllipse(f);
        break;
    case 3:
        path.moveTo(f.center().x(), f.top());
        path.lineTo(f.bottomRight());
        path.lineTo(f.bottomLeft());
        path.closeSubpath();
        break;
    case 4:
        path.moveTo(f.topLeft());
        path.lineTo(f.bottomRight());
        path.lineTo(f.bottomLeft());
        path.closeSubpath();
        break;
    case 5:
        path.moveTo(f.center().x(), f.top());
        path.lineTo(f.right(), f.center().y());
        path.lineTo(f.center().x(), f.bottom());
        path.lineTo(f.left(), f.center().y());
        path.closeSubpath();
        break;
    case 6: {
        const double dx = f.width() / 4;
        path.moveTo(f.left() + dx, f.top());
        path.lineTo(f.right(), f.top());
        path.lineTo(f.right() - dx, f.bottom());
        path.lineTo(f.left(), f.bottom());
        path.closeSubpath();
        break;
    }
    case 7: {
        const double dx = f.width() / 4;
        path.moveTo(f.left() + dx, f.top());
        path.lineTo(f.right() - dx, f.top());
        path.lineTo(f.right(), f.center().y());
        path.lineTo(f.right() - dx, f.bottom());
        path.lineTo(f.left() + dx, f.bottom());
        path.lineTo(f.left(), f.center().y());
        path.closeSubpath();
        break;
    }
    case 8:
    case 9: {
        // Both block arrows share one path: only the tip, the tail and the base of the head swap
        // sides. The head takes a third of the width, the shaft the middle half of the height.
        const bool right = shape % 14 == 8;
        const double y1 = f.top() + f.height() / 4, y2 = f.bottom() - f.height() / 4;
        const double head = right ? f.right() - f.width() / 3 : f.left() + f.width() / 3;
        const double tip = right ? f.right() : f.left(), tail = right ? f.left() : f.right();
        path.moveTo(tail, y1);
        path.lineTo(head, y1);
        path.lineTo(head, f.top());
        path.lineTo(tip, f.center().y());
        path.lineTo(head, f.bottom());
        path.lineTo(head, y2);
        path.lineTo(tail, y2);
        path.closeSubpath();
        break;
    }
    case 10: {
        for (int i = 0; i < 10; ++i) {
            // Ten corners, 36 degrees apart, alternate between the full radius and 0.4 of it,
            // which gives a five-pointed star. Starting at -90 degrees puts the first point at the
            // top, since y grows downwards.
            const double a = -M_PI / 2 + i * M_PI / 5;
            const double rad = (i % 2 ? 0.4 : 1.0) * f.width() / 2;
            const QPointF pt(f.center().x() + rad * std::cos(a),
                             f.center().y() + rad * std::sin(a));
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        path.closeSubpath();
        break;
    }
    case 11: {
        const double t = f.width() / 3;
        path.addRect(f.left() + t, f.top(), t, f.height());
        path.addRect(f.left(), f.top() + t, f.width(), t);
        // The two bars overlap in the middle. The default odd-even rule would leave that square
        // unfilled.
        path.setFillRule(Qt::WindingFill);
        break;
    }
    case 12:
        path.moveTo(f.bottomLeft());
        path.lineTo(f.topRight());
        break;
    default:
        path.moveTo(f.left(), f.center().y());
        path.cubicTo(f.center().x(), f.top(), f.center().x(), f.bottom(), f.right(),
                     f.center().y());
        break;
    }
    p.drawPath(path);
    p.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace

// Returns the encoded picture of one button state. The caller passes the label because its
// rectangle and text come from LabelOf, which also uses them to decide on captions.
QByteArray CChromePainter::DrawButton(const Button& b, const Label& label, bool hover)
{
    QImage image =
        CDemoStyle::Canvas(b.size.width(), b.size.height(), QColor::fromRgb(CDemoStyle::kKey));
    QPainter p(&image);
    const QRect all = image.rect();
    const QRect inner = all.adjusted(0, 0, -1, -1);
    // The start button is left out because it fills its whole area with its own hover colour
    // further down.
    if (hover && b.look != Look::StartButton) {
        p.fillRect(all, CDemoStyle::Highlight());
        p.setPen(CDemoStyle::HighlightBorder());
        p.setBrush(Qt::NoBrush);
        p.drawRect(inner);
    }
    switch (b.look) {
    case Look::MenuItem:
    case Look::StartItem:
        // Only the tall entries, 40 pixels high in the table, get an icon square with the
        // caption's first character. LabelOf tests the same height of 36 and starts their text at
        // x = 40, clear of the square's right edge at 34.
        if (b.look == Look::StartItem && b.size.height() >= 36) {
            p.fillRect(QRect(6, 6, 28, 28), QColor(0x4A, 0x7E, 0xBB));
            CDemoStyle::Text(p, QRect(6, 6, 28, 28), b.caption.left(1), 14, Qt::AlignCenter,
                             Qt::white);
        }
        if (b.checked) CDemoStyle::Text(p, QRect(4, 0, 18, b.size.height()), u"✓"_s, 12);
        if (b.opens)
            CDemoStyle::Text(p, QRect(b.size.width() - 14, 0, 12, b.size.height()), u"▶"_s, 9);
        break;
    case Look::Cell:
        // A cell shows either its symbol, drawn as the label below, or a numbered figure. A symbol
        // of one space counts as present and leaves the cell blank.
        if (b.symbol.isEmpty()) drawShape(p, all, b.shape);
        break;
    case Look::Colour:
        p.fillRect(all.adjusted(3, 3, -3, -3), QColor::fromRgb(b.colour));
        p.setPen(CDemoStyle::Shadow());
        p.drawRect(all.adjusted(3, 3, -4, -4));
        break;
    case Look::Line: {
        // The shape number packs two values, hundreds for the kind and the rest for the style: 203
        // is kind 2, style 3. Kind 0 varies the thickness, so style 1 gives 1 pixel and style 13
        // gives 6. Kind 1 cycles through the five visible Qt pen styles, and kind 2 adds
        // arrowheads, at both ends for even styles.
        const int kind = b.shape / 100, k = b.shape % 100;
        QPen pen(Qt::black, kind == 0 ? qMax(1, k / 2) : 1);
        if (kind == 1) pen.setStyle(Qt::PenStyle(1 + k % 5));
        p.setPen(pen);
        const int y = b.size.height() / 2;
        p.drawLine(8, y, b.size.width() - 8, y);
        if (kind == 2) {
            p.drawLine(b.size.width() - 8, y, b.size.width() - 13, y - 4);
            p.drawLine(b.size.width() - 8, y, b.size.width() - 13, y + 4);
            if (k % 2 == 0) {
                p.drawLine(8, y, 13, y - 4);
                p.drawLine(8, y, 13, y + 4);
            }
        }
        break;
    }
    case Look::StartButton:
        p.fillRect(all, hover ? QColor(0x4C, 0xB0, 0x4C) : QColor(0x3C, 0x96, 0x3C));
        break;
    case Look::ToolButton:
        // Narrow buttons get no arrow. LabelOf uses the same width test to keep 9 pixels free on
        // the right.
        if (b.opens && b.size.width() > 30)
            CDemoStyle::Text(p, QRect(b.size.width() - 9, 0, 8, b.size.height()), u"▼"_s, 8);
        break;
    case Look::Title:
        break;
    }
    CDemoStyle::Text(p, label.rect, label.text, label.pixelSize, label.flags,
                     b.look == Look::StartButton ? QColor(Qt::white) : QColor(Qt::black),
                     label.bold);
    // Painting must be finished before the image is encoded. Buttons go out as bitmaps because
    // JPEG compression would blur the exact key colour.
    p.end();
    return CDemoStyle::Bitmap(image);
}

// Draws a background without its items, which are separate button pictures.
QByteArray CChromePainter::DrawPanel(const Panel& panel)
{
    const QSize s = panel.size;
    QImage image = CDemoStyle::Canvas(s.width(), s.height(), CDemoStyle::Menu());
    QPainter p(&image);
    const QRect all = image.rect();
    switch (panel.kind) {
    case PanelKind::Menu:
        p.setPen(CDemoStyle::Shadow());
        p.drawRect(all.adjusted(0, 0, -1, -1));
        // The strip stands behind the check marks, and the separators start to the right of it.
        p.fillRect(QRect(1, 1, 20, s.height() - 2), QColor(0xEE, 0xEC, 0xE6));
        for (int y : panel.separators) {
            p.setPen(QColor(0xA0, 0xA0, 0xA0));
            p.drawLine(24, y, s.width() - 4, y);
        }
        break;
    case PanelKind::Bar:
        CDemoStyle::Raised(p, all.adjusted(0, 0, -1, -1), CDemoStyle::Face());
        // Grip dots, one every 3 pixels: a bar 26 high gets six, at y = 4 to 19.
        for (int y = 4; y < s.height() - 4; y += 3)
            p.fillRect(QRect(3, y, 2, 2), CDemoStyle::Shadow());
        break;
    case PanelKind::Floating:
        CDemoStyle::Raised(p, all.adjusted(0, 0, -1, -1), CDemoStyle::Face());
        p.fillRect(QRect(2, 2, s.width() - 4, 17), CDemoStyle::Caption());
        CDemoStyle::Text(p, QRect(6, 2, s.width() - 30, 17), panel.title, 11,
                         Qt::AlignLeft | Qt::AlignVCenter, Qt::white, true);
        CDemoStyle::Text(p, QRect(s.width() - 20, 2, 16, 17), u"×"_s, 12, Qt::AlignCenter,
                         Qt::white);
        break;
    case PanelKind::Start:
        p.fillRect(all, Qt::white);
        p.fillRect(QRect(0, 0, s.width(), 64), QColor(0x1C, 0x5B, 0xC6));
        CDemoStyle::Text(p, QRect(60, 0, s.width() - 70, 64), panel.title, 16,
                         Qt::AlignLeft | Qt::AlignVCenter, Qt::white, true);
        // The right column fills what the 64-pixel header and the 36-pixel footer leave, hence the
        // 100.
        p.fillRect(QRect(190, 64, s.width() - 190, s.height() - 100), QColor(0xD3, 0xE5, 0xFA));
        p.fillRect(QRect(0, s.height() - 36, s.width(), 36), QColor(0x1C, 0x5B, 0xC6));
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        // This position is absolute and suits the table's start panel, which is 472 high with its
        // footer from 436.
        p.drawLine(6, 400, 184, 400);
        break;
    case PanelKind::Finish:
        p.fillRect(all, QColor(0xFF, 0xFB, 0xE6));
        p.setPen(QPen(QColor(0xE0, 0x9A, 0x20), 3));
        // The 3-pixel pen is centred on the rectangle, so an inset of one pixel keeps the whole
        // frame inside the picture.
        p.drawRect(all.adjusted(1, 1, -2, -2));
        CDemoStyle::Text(p, all.adjusted(10, 10, -10, -10), panel.title, 24, Qt::AlignCenter,
                         QColor(0xC0, 0x30, 0x10), true);
        break;
    }
    p.end();
    return CDemoStyle::Jpeg(image);
}

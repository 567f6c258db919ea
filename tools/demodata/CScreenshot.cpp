/*
 * Paints a Scene into an 800 by 600 image, from back to front. The application's fixed parts are
 * painted once and copied for each picture; menu titles, slide and taskbar go on top, or a plain
 * desktop takes the place of the application. The dialog with its fields, the drag and drop marks
 * and finally the labelled controls follow, so later layers cover earlier ones. Toolbar and button
 * pictures pass through ChromePicture, which replaces their key colour with the button face.
 */
#include "demodata/CScreenshot.h"

#include <QPainter>

#include "demodata/CChromePictures.h"
#include "demodata/CDemoStyle.h"

using namespace Qt::StringLiterals;

namespace {

// What every application frame shows alike: title bar, toolbars, drawing
// toolbar, status bar and taskbar. Drawn once, from the chrome's own pictures.
const QImage& applicationBase()
{
    // The lambda runs on the first call only, and later calls share the finished image. The menu
    // titles are left out because their position comes from the scene.
    static const QImage base = [] {
        QImage img =
            CDemoStyle::Canvas(CScreenshot::kWidth, CScreenshot::kHeight, CDemoStyle::Face());
        QPainter p(&img);
        QLinearGradient title(0, 0, 800, 0);
        title.setColorAt(0, QColor(0x0A, 0x24, 0x6A));
        title.setColorAt(1, QColor(0xA6, 0xCA, 0xF0));
        p.fillRect(QRect(0, 0, 800, 26), title);
        p.fillRect(QRect(5, 5, 16, 16), QColor(0xD0, 0x5A, 0x20));
        CDemoStyle::Text(p, QRect(26, 0, 500, 26), u"云帆讲台 - [演示文稿1]"_s, 13,
                         Qt::AlignLeft | Qt::AlignVCenter, Qt::white, true);
        const QString boxes[3] = {u"_"_s, u"□"_s, u"×"_s};
        for (int i = 0; i < 3; ++i) {
            const QRect r(734 + 22 * i, 3, 20, 19);
            CDemoStyle::Raised(p, r, CDemoStyle::Face());
            CDemoStyle::Text(p, r, boxes[i], 12, Qt::AlignCenter, Qt::black, true);
        }
        // The toolbar backgrounds have to be drawn before the button rows, or they would cover
        // them.
        p.drawImage(2, 48, CScreenshot::ChromePicture(u"gjl_general\\bk_01.jpg"_s));
        p.drawImage(2, 74, CScreenshot::ChromePicture(u"gjl_format\\bk_01.jpg"_s));
        p.drawImage(5, 517, CScreenshot::ChromePicture(u"gjl_ruvodraw\\bk_draw.jpg"_s));
        const CChromePictures& chrome = CChromePictures::Get();
        // Draws buttons 01 to count from left to right. The entry gaps[k - 1] is the space before
        // button k, and missing entries count as 0: the first toolbar has 19 buttons but 16 gaps,
        // so its last three follow without space. Each step adds the real picture width, so a
        // picture that fails to load takes no room.
        auto row = [&](const QString& prefix, int count, QPoint origin, QList<int> gaps) {
            int x = origin.x();
            for (int k = 1; k <= count; ++k) {
                x += k - 1 < gaps.size() ? gaps[k - 1] : 0;
                const QString stem = prefix + QString::asprintf("%02d", k);
                const QImage b = CScreenshot::ChromePicture(stem + u"_out.jpg"_s);
                const auto* info = chrome.FindButton(stem);
                // Buttons less than 22 pixels high are moved down by 2; one unknown to the chrome
                // table stays at the row's top.
                const int y = info && info->size.height() < 22 ? origin.y() + 2 : origin.y();
                p.drawImage(x, y, b);
                x += b.width();
            }
        };
        row(u"gjl_general\\btn_01_"_s, 19, {11, 50},
            {0, 0, 0, 0, 5, 0, 5, 0, 0, 0, 5, 0, 6, 0, 0, 6});
        row(u"gjl_format\\btn_01_"_s, 24, {9, 76},
            {0, 0, 5, 0, 1, 0, 5, 0, 1, 0, 1, 5, 0, 5, 0, 7, 0, 7, 7, 0, 7, 0, 5, 1});
        row(u"gjl_ruvodraw\\btn_draw_"_s, 19, {12, 519},
            {0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6});
        // Outline pane, slide area and notes.
        p.fillRect(QRect(2, 101, 150, 412), Qt::white);
        p.setPen(CDemoStyle::Shadow());
        p.drawRect(QRect(2, 101, 150, 412));
        p.fillRect(QRect(24, 112, 110, 62), QColor(0xFA, 0xFA, 0xFA));
        p.drawRect(QRect(24, 112, 110, 62));
        CDemoStyle::Text(p, QRect(6, 112, 16, 16), u"1"_s, 11);
        p.fillRect(QRect(155, 101, 643, 340), QColor(0xAB, 0xAB, 0xAB));
        p.fillRect(QRect(155, 444, 643, 69), Qt::white);
        p.drawRect(QRect(155, 444, 642, 68));
        CDemoStyle::Text(p, QRect(165, 448, 400, 20), u"单击此处添加备注"_s, 12,
                         Qt::AlignLeft | Qt::AlignVCenter, CDemoStyle::Shadow());
        CDemoStyle::Text(p, QRect(6, 545, 600, 20),
                         u"幻灯片 1 / 1        默认设计模板        中文(中国)"_s, 12,
                         Qt::AlignLeft | Qt::AlignVCenter);
        // Painting has to end before the image is returned, because the painter still refers to
        // it.
        p.end();
        return img;
    }();
    return base;
}

// The start button and the clock are drawn in both modes; the task button only when the
// application is shown.
void drawTaskbar(QPainter& p, bool application)
{
    p.fillRect(QRect(0, 568, 800, 32), QColor(0x24, 0x5E, 0xDC));
    p.drawImage(0, 570, CScreenshot::ChromePicture(u"menu_smenu\\btn_start_out.jpg"_s));
    if (application) {
        const QRect task(104, 570, 160, 28);
        p.fillRect(task, QColor(0x1E, 0x46, 0xB4));
        CDemoStyle::Text(p, task.adjusted(6, 0, -4, 0), u"云帆讲台 - 演示文稿1"_s, 12,
                         Qt::AlignLeft | Qt::AlignVCenter, Qt::white);
    }
    p.fillRect(QRect(720, 570, 80, 30), QColor(0x0F, 0x8D, 0xEF));
    CDemoStyle::Text(p, QRect(720, 570, 76, 30), u"9:30"_s, 12, Qt::AlignCenter, Qt::white);
}

// Each title starts one pixel after the previous one's width, taken from the chrome table. The
// first missing entry ends the row, so the numbering must have no gaps.
void drawMenuTitles(QPainter& p, QPoint at)
{
    const CChromePictures& chrome = CChromePictures::Get();
    int x = at.x();
    for (int t = 1; t <= 10; ++t) {
        const auto* b = chrome.FindButton(QString::asprintf("menu_ruvomain\\btn_%02d", t));
        if (!b) break;
        CDemoStyle::Text(p, QRect(x, at.y(), b->size.width(), b->size.height()), b->caption, 12);
        x += b->size.width() + 1;
    }
}

// Covers the area down to the taskbar at 568. Icons are 76 pixels apart, so the fifth starts at y
// = 16 + 4 * 76 = 320.
void drawDesktop(QPainter& p)
{
    p.fillRect(QRect(0, 0, 800, 568), QColor(0x3A, 0x6E, 0xA5));
    const QString icons[5] = {u"计算机"_s, u"文档"_s, u"网络"_s, u"回收站"_s, u"浏览器"_s};
    for (int i = 0; i < 5; ++i) {
        const QRect icon(24, 16 + 76 * i, 32, 32);
        p.fillRect(icon, QColor(0xF0, 0xF0, 0xF0));
        p.setPen(Qt::black);
        p.drawRect(icon);
        CDemoStyle::Text(p, QRect(4, 50 + 76 * i, 72, 18), icons[i], 12, Qt::AlignCenter,
                         Qt::white);
    }
}

}  // namespace

// A name whose data cannot be decoded gives a null image: its height is 0, the loop does nothing,
// and drawing it has no effect.
QImage CScreenshot::ChromePicture(const QString& name)
{
    QImage image;
    image.loadFromData(CChromePictures::Get().Picture(name));
    // The loop below treats each pixel as one 32-bit QRgb, which holds only after this conversion.
    image = image.convertToFormat(QImage::Format_RGB32);
    const QRgb face = CDemoStyle::Face().rgb();
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Only exact matches are replaced. The top byte carries no meaning in RGB32, so it is set
        // before comparing with the opaque key.
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xFF000000) == CDemoStyle::kKey) line[x] = face;
    }
    return image;
}

// With desktop set, the title, requirement, step and menu position are not used.
QImage CScreenshot::Draw(const Scene& s)
{
    // The copy keeps this scene's painting out of the shared base image.
    QImage img = s.desktop ? CDemoStyle::Canvas(kWidth, kHeight, CDemoStyle::Face())
                           : applicationBase().copy();
    QPainter p(&img);
    if (s.desktop) {
        drawDesktop(p);
    } else {
        drawMenuTitles(p, s.menuAt);
        // The slide: its heading and the requirement.
        const QRect slide(190, 112, 560, 315);
        // The shadow is the same rectangle moved by 3 and painted first, so only its right and
        // bottom edges stay visible.
        p.fillRect(slide.translated(3, 3), QColor(0x60, 0x60, 0x60));
        p.fillRect(slide, Qt::white);
        p.setPen(CDemoStyle::Shadow());
        p.drawRect(slide);
        CDemoStyle::Text(p, QRect(slide.left() + 20, slide.top() + 16, slide.width() - 40, 44),
                         s.title, 26, Qt::AlignCenter, QColor(0x1F, 0x3A, 0x7A), true);
        CDemoStyle::Text(p, QRect(slide.left() + 30, slide.top() + 80, slide.width() - 60, 190),
                         s.requirement, 20, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        CDemoStyle::Text(p, QRect(slide.right() - 150, slide.bottom() - 30, 140, 24), s.step, 13,
                         Qt::AlignRight | Qt::AlignVCenter, CDemoStyle::Shadow());
    }
    drawTaskbar(p, !s.desktop);

    // Fields are drawn only together with a dialog, and after its background, which would
    // otherwise hide them.
    if (!s.dialog.isEmpty()) {
        CDemoStyle::Raised(p, s.dialog, CDemoStyle::Face());
        p.fillRect(QRect(s.dialog.left() + 3, s.dialog.top() + 3, s.dialog.width() - 6, 20),
                   CDemoStyle::Caption());
        CDemoStyle::Text(p, QRect(s.dialog.left() + 8, s.dialog.top() + 3, 200, 20), u"设置"_s, 12,
                         Qt::AlignLeft | Qt::AlignVCenter, Qt::white, true);
        for (const QRect& f : s.fields) CDemoStyle::Sunken(p, f, Qt::white);
    }
    if (!s.dropTarget.isEmpty()) {
        // Pen and brush are set here because the painter keeps whatever state earlier drawing
        // left; with a brush set, drawRect would also fill the target.
        p.setPen(QPen(CDemoStyle::HighlightBorder(), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(s.dropTarget);
    }
    // The picture is placed at the source's top left corner in its own size, not scaled to the
    // source region.
    if (!s.dragSource.isEmpty() && !s.dragPicture.isNull())
        p.drawImage(s.dragSource.topLeft(), s.dragPicture);
    // Controls come last so that neither the dialog nor the drag picture can hide a label.
    for (const Control& c : s.controls) {
        CDemoStyle::Raised(p, c.rect, CDemoStyle::Face());
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(Qt::NoBrush);
        p.drawRect(c.rect.adjusted(0, 0, -1, -1));
        CDemoStyle::Text(p, c.rect.adjusted(1, 1, -1, -1), c.label, 13, Qt::AlignCenter, Qt::black,
                         true);
    }
    p.end();
    return img;
}

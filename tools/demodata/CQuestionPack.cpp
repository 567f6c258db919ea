/*
 * Builds one question's pack in memory: Build draws the frames from 1 upward, then writes
 * course.ini and the pictures and returns the bytes. For each frame, Screenshot turns regions,
 * widgets and gestures into a scene and gathers the rectangles already in use, so that first the
 * extra controls and then the hint window can go where there is room. It also appends the frame's
 * picture name, outlines and hint lines to m_frames, which FrameFile turns into text, so the
 * screenshots have to come before the frame file. A question without steps gets frames without
 * hint lines.
 */
#include "demodata/CQuestionPack.h"

#include <QHash>
#include <QPainter>
#include <QSet>

#include "data/CPackWriter.h"
#include "demodata/CChromePictures.h"
#include "demodata/CDemoStyle.h"
#include "demodata/CHintWriter.h"
#include "demodata/CScreenshot.h"
#include "platform/base/Gbk.h"

using namespace Qt::StringLiterals;
using Desc = CQuestionDesc;

namespace {

constexpr QSize kImageButton(75, 23);

// Both corners belong to the region, and the two-point QRect constructor keeps them inside: x1 =
// 10 and x2 = 19 give left 10, right 19 and width 10.
QRect toRect(const Desc::Region& r)
{
    return QRect(QPoint(r.x1, r.y1), QPoint(r.x2, r.y2));
}

// QRect's right and bottom are the last pixels inside, so a region that came through toRect is
// written with its own four numbers. Screenshot also uses this text as the key that drops repeated
// outlines.
QString figure(const QRect& r)
{
    return QString::asprintf("<(255,0,0),4,%d,%d,%d,%d>", r.left(), r.top(), r.right(), r.bottom());
}

// An image button brings only its position; its size is the one imageButton paints. Other widgets
// bring a whole rectangle.
QRect widgetRect(const Desc::Widget& w)
{
    if (w.kind == Desc::WidgetKind::ImageButton) return QRect(QPoint(w.at.x, w.at.y), kImageButton);
    return w.rect.toQRect();
}

bool isControl(Desc::WidgetKind k)
{
    return k != Desc::WidgetKind::Chrome;
}

// Offsets of the main menu's drop-downs and sub-menus from the menu's origin.
QRect menuPanel(const QString& name, QPoint at)
{
    static const QHash<QString, QPoint> offsets = {
        {u"01"_s, {0, 19}},       {u"02"_s, {60, 19}},      {u"03"_s, {118, 19}},
        {u"04"_s, {178, 19}},     {u"05"_s, {238, 19}},     {u"06"_s, {295, 19}},
        {u"07"_s, {355, 19}},     {u"08"_s, {444, 19}},     {u"09"_s, {502, 19}},
        {u"03_04"_s, {300, 90}},  {u"03_06"_s, {300, 133}}, {u"04_05"_s, {361, 116}},
        {u"04_06"_s, {361, 138}}, {u"04_07"_s, {361, 159}}, {u"05_03"_s, {417, 63}},
        {u"05_04"_s, {417, 85}},  {u"07_03"_s, {521, 63}}};
    // An unknown name gives a null rectangle, which intersects nothing and so reserves no space in
    // the caller's list.
    if (!offsets.contains(name)) return {};
    return QRect(at + offsets.value(name), QSize(200, 300));
}

// Where the frame's chrome may open its menus and panels, roughly.
QList<QRect> chromeAreas(const Desc& d, int frame)
{
    QList<QRect> out;
    for (int i : d.widgetsOf(frame)) {
        const Desc::Widget& w = d.widgets[i];
        if (w.kind != Desc::WidgetKind::Chrome) continue;
        const QPoint at(w.at.x, w.at.y);
        if (w.chromeClass == u"CMenu_RuvoMain"_s) {
            out << QRect(at, QSize(700, 20));
            QStringList stems;
            if (const Desc::Frame* f = d.frame(frame))
                for (const Desc::Ref& r : f->blink) stems << r.chrome.stem;
            for (const Desc::Row& r : d.rows)
                if (r.frame == frame && r.trigger.target.isChrome())
                    stems << r.trigger.target.chrome.stem;
            for (const QString& s : stems) {
                // With the menu at (28, 27), a menu_ruvomain stem ending in btn_03_06_02 splits
                // into 03, 06 and 02. It reserves panel 03 at (146, 46) and sub-menu 03_06 at
                // (328, 160). A stem with one part, such as btn_03, adds no panel.
                const QString tail = s.section(u"btn_"_s, -1);  // 03_06_02
                const QStringList parts = tail.split(u'_');
                if (!s.startsWith(u"menu_ruvomain"_s) || parts.size() < 2) continue;
                out << menuPanel(parts[0], at);
                if (parts.size() >= 3) out << menuPanel(parts[0] + u'_' + parts[1], at);
            }
        } else if (w.chromeClass == u"CTbXPSMenu"_s) {
            out << QRect(0, 98, 560, 472);
        } else if (w.chromeClass == u"CTbRUVODraw"_s && w.at.y >= 300) {
            // The drawing toolbar opens its panels upward along its whole
            // length, the 3-D styles farthest right.
            out << QRect(at.x(), at.y() - 280, 660, 310);
        } else {
            // Chrome in the upper half reserves space below itself, the rest mostly above: at y =
            // 517 the area runs from 237 to 546.
            out << (w.at.y < 300 ? QRect(at, QSize(260, 300))
                                 : QRect(at.x(), at.y() - 280, 260, 310));
        }
    }
    return out;
}

// The two states differ in background and border colour only; the normal one is filled with the
// key colour. Both are encoded by CDemoStyle::Bitmap, although Build stores them under names
// ending in .jpg.
QByteArray imageButton(const QString& stem, bool hover)
{
    QImage image =
        CDemoStyle::Canvas(kImageButton.width(), kImageButton.height(),
                           hover ? CDemoStyle::Highlight() : QColor::fromRgb(CDemoStyle::kKey));
    QPainter p(&image);
    p.setPen(hover ? CDemoStyle::HighlightBorder() : QColor(0x40, 0x40, 0x40));
    // A one-pixel pen draws the right and bottom lines just outside the rectangle's size, so it is
    // shrunk by one to keep them in the picture.
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    CDemoStyle::Text(p, image.rect(), CHintWriter::ImageButtonCaption(stem), 12);
    p.end();
    return CDemoStyle::Bitmap(image);
}

// The minimum of 4 keeps the inner outline's size positive: 4 pixels less the 3 taken off below
// leave 1.
QImage dragPicture(int width, int height)
{
    QImage image = CDemoStyle::Canvas(qMax(width, 4), qMax(height, 4), QColor(0x4A, 0x7E, 0xBB));
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawRect(image.rect().adjusted(1, 1, -2, -2));
    p.end();
    return image;
}

}  // namespace

// The description is kept as a pointer, not copied, so it must outlive each call of Build.
CQuestionPack::CQuestionPack(int number, const CQuestionDesc* desc, const QString& title,
                             const QString& requirement)
    : m_number(number), m_desc(desc), m_title(title), m_requirement(requirement)
{
}

QByteArray CQuestionPack::Build()
{
    // Screenshot appends to this list, so without the reset a second Build would put new pictures
    // beside the old frames' names.
    m_frames.clear();
    CPackWriter pack;
    const bool steps = m_desc && !m_desc->frameOnly && m_desc->lastStepFrame > 0;
    // Caps long descriptions at kMaxFrames; frames past the cap are neither drawn nor listed.
    const int count = qMin(steps ? m_desc->frameCount() : kPlainFrames, kMaxFrames);
    QList<QByteArray> pictures;
    for (int f = 1; f <= count; ++f) {
        QList<Desc::Row> rows;
        if (steps)
            for (const Desc::Row& r : m_desc->rows)
                if (r.frame == f) rows << r;
        pictures << Screenshot(f, rows);
    }
    if (!pack.AddFile(u"course.ini"_s, FrameFile())) return {};
    // Both lists were filled in the same loop, so index f holds the name and the bytes of frame f
    // + 1.
    for (int f = 0; f < count; ++f)
        if (!pack.AddFile(m_frames[f].picture, pictures[f])) return {};
    // The question's own pictures: image buttons and the picture of a drag.
    if (m_desc) {
        // Several widgets may share a stem, and each stem's two pictures are stored once.
        QSet<QString> done;
        for (const Desc::Widget& w : m_desc->widgets) {
            if (w.kind != Desc::WidgetKind::ImageButton || done.contains(w.stem)) continue;
            done.insert(w.stem);
            pack.AddFile(w.stem + u"_in.jpg"_s, imageButton(w.stem, true));
            pack.AddFile(w.stem + u"_out.jpg"_s, imageButton(w.stem, false));
        }
        // The pack holds a single bk_drag.jpg, sized by the first frame that has a drag. The
        // screenshots draw each frame's drag picture at that frame's own size.
        for (const Desc::Frame& f : m_desc->frames)
            if (f.hasDrag && !done.contains(u"bk_drag"_s)) {
                done.insert(u"bk_drag"_s);
                pack.AddFile(u"bk_drag.jpg"_s,
                             CDemoStyle::Jpeg(dragPicture(f.drag.width, f.drag.height)));
            }
    }
    return pack.ToBytes();
}

// Must be called for f = 1, 2, 3 and so on, since each call appends one entry to m_frames. Rows
// may be non-empty only when there is a description, because m_desc is then read without a check.
QByteArray CQuestionPack::Screenshot(int f, const QList<Desc::Row>& rows)
{
    const bool steps = !rows.isEmpty() || (m_desc && !m_desc->frameOnly && m_desc->lastStepFrame);
    CScreenshot::Scene scene;
    scene.title = m_title;
    scene.requirement = m_requirement;
    const int count = steps ? m_desc->frameCount() : kPlainFrames;
    // With a frame count of 4, frames 1 to 3 are labelled as steps 1 to 3 of 3, and frame 4 says
    // that the operation is complete.
    if (!steps)
        scene.step = QString(u"第 %1 / %2 帧"_s).arg(f).arg(count);
    else if (f < count)
        scene.step = QString(u"第 %1 步，共 %2 步"_s).arg(f).arg(count - 1);
    else
        scene.step = u"操作完成"_s;

    // Rectangles that the decoys and the hint window should not cover. Everything that takes up
    // space has to be added before those two are placed.
    QList<QRect> busy;
    QStringList focus;
    QSet<QString> focused;
    // Outlines keep the order in which they were first added. The margin of 4 pixels applies to
    // the busy area only, not to the outline text.
    auto addFocus = [&](const QRect& r) {
        const QString text = figure(r);
        if (!focused.contains(text)) focus << text;
        focused.insert(text);
        busy << r.adjusted(-4, -4, 4, 4);
    };

    // Hot regions of mouse rows: small ones are controls with a letter, large
    // ones (a title bar, a slide) are areas the outline alone shows.
    QHash<QString, QString> labels;
    QList<QRect> widgetRects;
    char letter = 'A';
    for (const Desc::Row& row : rows) {
        if (row.trigger.kind != Desc::Trigger::Kind::Mouse) continue;
        for (const Desc::Region& region : row.trigger.regions) {
            const QString key = CHintWriter::RegionKey(region);
            const QRect rect = toRect(region);
            addFocus(rect);
            // Several rows can use the same region; it keeps its first label and is drawn once.
            if (labels.contains(key)) continue;
            if (rect.width() > 200 || rect.height() > 120) {
                labels.insert(key, {});
                continue;
            }
            // A small region in the title bar's right corner, such as (778, 3) to (797, 21), is
            // labelled as the close box and uses up no letter, so the next control still gets the
            // next one in turn.
            const bool closeBox = rect.bottom() <= 26 && rect.right() >= 770 && rect.width() <= 40;
            const QString label = closeBox ? u"×"_s : QString(QChar(letter++));
            labels.insert(key, label);
            scene.controls << CScreenshot::Control{rect, label};
        }
    }
    if (m_desc) {
        for (int i : m_desc->widgetsOf(f)) {
            const Desc::Widget& w = m_desc->widgets[i];
            // Chrome only sets scene options here. Leaving it out of widgetRects keeps the dialog
            // from growing around toolbars and menus.
            if (w.kind == Desc::WidgetKind::Chrome) {
                if (w.chromeClass == u"CTbXPSMenu"_s) scene.desktop = true;
                if (w.chromeClass == u"CMenu_RuvoMain"_s) scene.menuAt = QPoint(w.at.x, w.at.y);
                continue;
            }
            widgetRects << widgetRect(w);
            // The field is 22 pixels high whatever the widget's height, since a combo box's
            // rectangle can include its list.
            if (w.kind == Desc::WidgetKind::Edit || w.kind == Desc::WidgetKind::Combo)
                scene.fields << QRect(widgetRect(w).topLeft(), QSize(widgetRect(w).width(), 22));
        }
        for (const Desc::Row& row : rows) {
            const Desc::Ref& target = row.trigger.target;
            if (target.isChrome() || target.widget.isEmpty()) continue;
            // A negative index means that the target was not found in this frame; such a row adds
            // no outline.
            const int i = m_desc->findWidget(target, row.frame);
            // A combo box's list may reach below the frame; the outline stays on it.
            if (i >= 0 && isControl(m_desc->widgets[i].kind))
                addFocus(widgetRect(m_desc->widgets[i]).intersected(QRect(0, 0, 800, 600)));
        }
        if (const Desc::Frame* frame = m_desc->frame(f)) {
            if (frame->hasDrag) {
                scene.dragSource = toRect(frame->drag.source);
                scene.dropTarget = toRect(frame->drag.drop);
                scene.dragPicture = dragPicture(frame->drag.width, frame->drag.height);
                addFocus(scene.dragSource);
                addFocus(scene.dropTarget);
            }
            if (frame->hasDraw) {
                const Desc::DrawGesture& g = frame->draw;
                // A square of 13 pixels centred on the point: a start at (100, 80) gives (94, 74)
                // to (106, 86).
                addFocus(QRect(g.start.x - 6, g.start.y - 6, 13, 13));
                addFocus(QRect(g.end.x - 6, g.end.y - 6, 13, 13));
            }
        }
        busy << chromeAreas(*m_desc, f);
    }
    // The dialog is the union of the frame's widgets with a margin of 16, and 32 at the top to
    // leave room for its caption strip. The clip at 566 keeps it above the taskbar, which starts
    // at 568.
    if (!widgetRects.isEmpty()) {
        QRect all = widgetRects.first();
        for (const QRect& r : widgetRects) all |= r;
        scene.dialog = all.adjusted(-16, -32, 16, 16).intersected(QRect(0, 0, 800, 566));
        busy << scene.dialog;
    }
    // Two more neutral controls where nothing happens, so that the one to use
    // is not the only control in the picture.
    if (!scene.controls.isEmpty()) {
        // At most two of the four places are used, the first free ones in this order. Decoys
        // continue the lettering, so after A and B they become C and D, but they are not entered
        // in labels.
        int decoys = 0;
        for (const QRect& r : {QRect(205, 392, 56, 24), QRect(275, 392, 56, 24),
                               QRect(205, 120, 56, 24), QRect(275, 120, 56, 24)}) {
            bool free = !scene.dialog.intersects(r);
            for (const QRect& b : busy) free = free && !b.intersects(r);
            if (!free || decoys == 2) continue;
            scene.controls << CScreenshot::Control{r, QString(QChar(letter++))};
            ++decoys;
        }
    }
    // Makes the hint window avoid the decoys as well.
    for (const CScreenshot::Control& c : scene.controls) busy << c.rect;

    // One hint line per method of the frame, counting the rows of other
    // frames that record their method on this one.
    Frame frame;
    frame.picture = QString::asprintf("%02d.jpg", f);
    frame.focus = focus.join(QString());
    // Starts with this frame's own rows, so for a given method they take precedence over rows
    // recorded here from other frames.
    QList<Desc::Row> recorded = rows;
    if (steps)
        for (const Desc::Row& r : m_desc->rows)
            if (r.recordFrame == f && r.frame != f) recorded << r;
    int methods = 0;
    for (const Desc::Row& r : recorded) methods = qMax(methods, r.method);
    // Stands in when there is no description. It is static and both branches are const lvalues, so
    // the writer gets a reference to a lasting object and nothing is copied.
    static const Desc none;
    const CHintWriter writer(m_desc ? *m_desc : none, labels);
    for (int m = 1; m <= methods; ++m) {
        QString text = u"按提示完成本步操作"_s;
        for (const Desc::Row& r : recorded)
            if (r.method == m) {
                text = writer.Text(r);
                break;
            }
        frame.lines << text;
    }
    if (!frame.lines.isEmpty()) {
        int longest = 0;
        for (const QString& line : frame.lines) longest = qMax(longest, int(line.size()));
        // A longest line of 20 characters and two lines give a window of 320 by 59; very short or
        // long lines are held to a width of 200 to 780.
        const int w = qBound(200, 14 * longest + 40, 780);
        const int h = int(frame.lines.size()) * 17 + 25;
        QRect best;
        // The first place clear of all busy areas wins: lower right, upper right, lower left,
        // upper left, then middle right. If none is clear, the lower right is used despite the
        // overlap.
        for (const QPoint& at : {QPoint(800 - w - 8, 395), QPoint(800 - w - 8, 105), QPoint(8, 395),
                                 QPoint(8, 105), QPoint(800 - w - 8, 250)}) {
            const QRect r(at, QSize(w, h));
            bool free = true;
            for (const QRect& b : busy) free = free && !b.intersects(r);
            if (free) {
                best = r;
                break;
            }
        }
        frame.hint = best.isNull() ? QRect(QPoint(800 - w - 8, 395), QSize(w, h)) : best;
    }
    m_frames << frame;
    // The answer is not drawn: the picture shows the controls, not which one to use.
    return CDemoStyle::Jpeg(CScreenshot::Draw(scene));
}

// Keys count frames and lines from 1, while the lists count from 0. Before Build has run, the
// result is just the section header.
QByteArray CQuestionPack::FrameFile() const
{
    QString text = u"[Course]\n"_s;
    for (int i = 0; i < m_frames.size(); ++i) {
        const Frame& f = m_frames[i];
        const int n = i + 1;
        text += QString(u"backG_%1=%2\n"_s).arg(n).arg(f.picture);
        // A frame without outlines gets no focus key, but its hint keys are written even without
        // lines, as 0,0,0,0 and a count of 0.
        if (!f.focus.isEmpty()) text += QString(u"focus_%1=%2\n"_s).arg(n).arg(f.focus);
        text += QString::asprintf("TISHI_%d=%d,%d,%d,%d\n", n, f.hint.x(), f.hint.y(),
                                  f.hint.width(), f.hint.height());
        text += QString::asprintf("TISHI_%d_LC=%d\n", n, int(f.lines.size()));
        // The hint text is appended rather than passed through the format string, so a percent
        // sign in it stays as it is.
        for (int m = 0; m < f.lines.size(); ++m)
            text += QString::asprintf("TISHI_%d_LINE_%d=(255,0,0),", n, m + 1) + f.lines[m] + u'\n';
    }
    return Gbk::encode(text);
}

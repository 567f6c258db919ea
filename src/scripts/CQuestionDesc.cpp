/*
 * Resolves the references that a question's rows and set-up lines write as text into indexes into
 * widgets, looking at one frame at a time. Both finders collect all the candidates and pass them
 * through unique, so an ambiguous reference is reported as such instead of settling on the first
 * match. The word functions turn enum values into text, and findWidget compares against those kind
 * words.
 */
#include "scripts/CQuestionDesc.h"

#include "scripts/CChromeCatalog.h"

namespace {

// Negative results are not indexes: callers must test for -1 (none) and -2 (several) before they
// subscript widgets.
int unique(const QList<int>& found)
{
    if (found.isEmpty()) return -1;
    return found.size() == 1 ? found.first() : -2;
}

}  // namespace

// Returns the first block with that number, or null when there is none; the pointer refers into
// frames, so changing that list can invalidate it.
const CQuestionDesc::Frame* CQuestionDesc::frame(int n) const
{
    for (const Frame& f : frames)
        if (f.number == n) return &f;
    return nullptr;
}

QList<int> CQuestionDesc::widgetsOf(int frame) const
{
    QList<int> out;
    for (int i = 0; i < widgets.size(); ++i)
        if (widgets[i].frame == frame) out.append(i);
    return out;
}

int CQuestionDesc::findWidget(const Ref& ref, int frame) const
{
    const int f = ref.frame ? ref.frame : frame;
    const QList<int> onFrame = widgetsOf(f);
    QList<int> named;
    for (int i : onFrame)
        if (widgets[i].name == ref.widget) named.append(i);
    // Explicit names take precedence: once one matches, classes, stems and kind words are not
    // tried, and two widgets sharing the name give -2.
    if (!named.isEmpty()) return unique(named);

    const CChromeCatalog::Class* cls = CChromeCatalog::find(ref.widget);
    QList<int> found;
    for (int i : onFrame) {
        const Widget& w = widgets[i];
        // What the text is compared with depends on the widget's kind: chrome by catalog class,
        // image buttons by stem, the rest by kind word. With two unnamed edit boxes on the frame,
        // "edit" gives -2.
        if (w.kind == WidgetKind::Chrome        ? (cls && w.chromeClass == cls->name)
            : w.kind == WidgetKind::ImageButton ? w.stem == ref.widget
                                                : kindWord(w.kind) == ref.widget)
            found.append(i);
    }
    return unique(found);
}

int CQuestionDesc::findChromeOwner(const ChromeRef& ref, int frame) const
{
    const CChromeCatalog::Class* ownerClass =
        ref.owner.isEmpty() ? nullptr : CChromeCatalog::find(ref.owner);
    QList<int> found;
    for (int i : widgetsOf(frame)) {
        const Widget& w = widgets[i];
        if (w.kind != WidgetKind::Chrome) continue;
        // A given owner decides alone, and the stem is not checked against it. Name and class
        // matches count together here, so one widget named like the owner and another of that
        // class give -2.
        if (!ref.owner.isEmpty()) {
            if (w.name == ref.owner || (ownerClass && ownerClass->name == w.chromeClass))
                found.append(i);
            continue;
        }
        const CChromeCatalog::Class* cls = CChromeCatalog::find(w.chromeClass);
        if (cls && cls->buttons.match(ref.stem).hasMatch()) found.append(i);
    }
    return unique(found);
}

// These words are part of the reference syntax: changing one changes which references findWidget
// resolves.
QString CQuestionDesc::kindWord(WidgetKind kind)
{
    switch (kind) {
    case WidgetKind::Chrome:
        return QStringLiteral("chrome");
    case WidgetKind::ImageButton:
        return QStringLiteral("image");
    case WidgetKind::Edit:
        return QStringLiteral("edit");
    case WidgetKind::Combo:
        return QStringLiteral("combo");
    case WidgetKind::Check:
        return QStringLiteral("check");
    case WidgetKind::Radio:
        return QStringLiteral("radio");
    case WidgetKind::ScrollBar:
        return QStringLiteral("scroll");
    }
    return {};
}

QString CQuestionDesc::slotWord(Slot slot)
{
    switch (slot) {
    case Slot::LeftDown:
        return QStringLiteral("left-down");
    case Slot::LeftUp:
        return QStringLiteral("left-up");
    case Slot::DoubleClick:
        return QStringLiteral("double-click");
    case Slot::RightDown:
        return QStringLiteral("right-down");
    case Slot::RightUp:
        return QStringLiteral("right-up");
    case Slot::MouseMove:
        return QStringLiteral("mouse-move");
    }
    return {};
}

/*
 * Turns text such as "hold Enter; left-down 300 150" into Qt input events on a running question.
 * The text is cut at semicolons, each piece is split into words, and the first word picks a branch
 * that checks its arguments before it calls the player or Qt's test functions. Pieces run in order
 * and each looks up the current frame afresh, so an input that moves the run on changes what the
 * later ones hit. The first piece that fails stops the rest, while the ones before it have already
 * been played.
 */
#include "EdgeInput.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

#include "ScriptPlayer.h"
#include "engine/CButtonEx.h"
#include "engine/CComboBox_Ex.h"
#include "engine/CEditEx.h"
#include "engine/CFrame.h"
#include "engine/CScrollBarEx.h"
#include "engine/CTwoDraw.h"
#include "scripts/CDescParser.h"
#include "scripts/CDrawGesture.h"
#include "scripts/CQuestionScript.h"

using Desc = CQuestionDesc;
using Slot = Desc::Slot;

namespace {

// Words, numbers and quoted strings (quotes dropped, \" and \\ inside).
QStringList words(const QString& input)
{
    // The quoted form is tried first, so a string with blanks in it stays one word.
    static const QRegularExpression word(QStringLiteral(R"re("((?:[^"\\]|\\.)*)"|\S+)re"));
    QStringList out;
    for (auto it = word.globalMatch(input); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Group 1 starts at -1 when it took no part. That tells a bare word from "", where the
        // group matched an empty text.
        if (m.capturedStart(1) < 0) {
            out << m.captured(0);
            continue;
        }
        QString text = m.captured(1);
        // Inside the captured text a quote has its own backslash right before it, so this step
        // cannot split a doubled backslash.
        text.replace(QStringLiteral("\\\""), QStringLiteral("\""))
            .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        // The mark also keeps a quoted number from passing as a number: "5" with its quotes fails
        // toInt().
        out << u'"' + text;  // marks a string
    }
    return out;
}

// "Ctrl+Shift": Desc::Modifier bits; -1 for a word that is none.
int modifierBits(const QString& text)
{
    // An empty text splits into one empty part and so gives -1, not 0. Names must match in case.
    int bits = 0;
    for (const QString& m : text.split(u'+')) {
        if (m == QLatin1String("Ctrl"))
            bits |= Desc::Ctrl;
        else if (m == QLatin1String("Shift"))
            bits |= Desc::Shift;
        else if (m == QLatin1String("Alt"))
            bits |= Desc::Alt;
        else
            return -1;
    }
    return bits;
}

// "Ctrl+M", "F5", "Alt+115": the key number and the modifier bits; 0 for none.
int keyOf(const QString& text, int* modifiers)
{
    QStringList parts = text.split(u'+');
    // The last part is the key: "Ctrl+M" leaves Ctrl as the modifiers and M as the key. The plus
    // sign cannot be written as a key, since "Ctrl++" leaves an empty modifier name and gives 0.
    const QString key = parts.takeLast();
    *modifiers = parts.isEmpty() ? 0 : modifierBits(parts.join(u'+'));
    if (*modifiers < 0) return 0;
    bool number = false;
    // A word that reads as a number is the key number itself, so "5" is key number 5 and is not
    // looked up by name.
    const int vk = key.toInt(&number);
    return number ? vk : CDescParser::keyCode(key);
}

}  // namespace

// The cut comes before quotes are read, so a quoted text must not hold a semicolon. The reason is
// written only on failure.
bool EdgeInput::Play(ScriptPlayer& player, const QString& inputs, QString* why)
{
    for (const QString& input : inputs.split(u';', Qt::SkipEmptyParts))
        if (!PlayOne(player, input.trimmed(), why)) return false;
    return true;
}

// Each verb's branch ends in a return: false through bad() or a failed chrome click, true once the
// events are sent. True says that the input was made, not that a row of the question reacted to
// it.
bool EdgeInput::PlayOne(ScriptPlayer& player, const QString& input, QString* why)
{
    CQuestionScript* run = player.Run();
    const Desc& desc = run->Description();
    QStringList w = words(input);
    // "a; ;b" gets here with a piece of blanks, which counts as played.
    if (w.isEmpty()) return true;
    const QString verb = w.takeFirst();
    const auto bad = [&](const QString& what) {
        if (why) *why = QStringLiteral("\"%1\": %2").arg(input, what);
        return false;
    };
    // The flag can turn false but never back to true, so several calls share one flag and are
    // checked once. A missing or malformed word gives 0.
    const auto number = [&](int i, bool* ok) {
        bool good = false;
        const int n = i < w.size() ? w[i].toInt(&good) : 0;
        *ok = *ok && good;
        return n;
    };
    // The widget a name gives on the current frame: its name, kind word or stem.
    const auto widget = [&](const QString& name) -> QWidget* {
        // The callers test the result for null, directly or after qobject_cast, which lets null
        // through.
        return run->WidgetWindow(desc.findWidget({name, 0, {}}, run->m_nCurFrame));
    };

    static const QHash<QString, Slot> mouseSlots{
        {"left-down", Slot::LeftDown},       {"left-up", Slot::LeftUp},
        {"double-click", Slot::DoubleClick}, {"right-down", Slot::RightDown},
        {"right-up", Slot::RightUp},         {"move", Slot::MouseMove}};
    if (mouseSlots.contains(verb)) {
        bool ok = true;
        // C++ leaves the order of these two calls open. Nothing depends on it, as each reads its
        // own word.
        const QPoint at(number(0, &ok), number(1, &ok));
        int mods = 0;
        // The options may come in either order. In "right-down 300 150 answer 5 with Ctrl" the
        // loop meets answer at index 2 and takes 3, then with at 4 and takes 5.
        for (int i = 2; ok && i < w.size(); ++i) {
            if (w[i] == QLatin1String("answer")) {
                // The answer must be set before the mouse input below, because the menu asks for
                // it while that input is being handled.
                player.AnswerMenus(number(++i, &ok));
            } else if (w[i] == QLatin1String("with") && i + 1 < w.size()) {
                mods = modifierBits(w[++i]);
                ok = mods >= 0;
            } else {
                ok = false;
            }
        }
        if (!ok) return bad(QStringLiteral("expected X Y [answer COMMAND] [with MODIFIERS]"));
        player.Mouse(mouseSlots.value(verb), at, ScriptPlayer::QtModifiers(mods));
        return true;
    }
    if (verb == QLatin1String("key") || verb == QLatin1String("hold") ||
        verb == QLatin1String("release")) {
        int mods = 0;
        // A combination is one word: "Ctrl + M" with blanks makes three and is refused.
        const int vk = w.size() == 1 ? keyOf(w[0], &mods) : 0;
        if (!vk) return bad(QStringLiteral("expected a key such as Ctrl+M, F5 or 115"));
        if (verb == QLatin1String("key")) {
            player.Key(vk, mods);
        } else if (mods) {
            // Held keys are kept as bare key numbers, so a combination is held by one input per
            // key.
            return bad(QStringLiteral("hold and release one key at a time"));
        } else if (verb == QLatin1String("hold")) {
            player.Hold(vk);
        } else {
            player.Release(vk);
        }
        return true;
    }
    if (verb == QLatin1String("click")) {
        if (w.isEmpty()) return bad(QStringLiteral("expected what to click"));
        // Joining by single blanks evens out the spacing that the two patterns below rely on.
        QString stem = w.join(u' ');
        // "item 01·11", "title 01": the main menu's buttons.
        static const QRegularExpression item(QStringLiteral(R"(^item (\w+)[·.](\d+)$)"));
        static const QRegularExpression title(QStringLiteral(R"(^title (\d+)$)"));
        // "item 01·11" becomes menu_ruvomain\btn_01_11, and "title 01" becomes
        // menu_ruvomain\btn_01.
        if (const auto m = item.match(stem); m.hasMatch())
            stem = QStringLiteral("menu_ruvomain\\btn_%1_%2").arg(m.captured(1), m.captured(2));
        else if (const auto t = title.match(stem); t.hasMatch())
            stem = QStringLiteral("menu_ruvomain\\btn_") + t.captured(1);
        // A backslash marks a chrome button. ClickChrome() opens the panels that hide it, and the
        // 0 in the reference makes it use the current frame.
        if (stem.contains(u'\\'))
            return player.ClickChrome({{}, 0, {stem, {}}}, run->m_nCurFrame, why);
        QWidget* target = widget(stem);
        if (!target) return bad(QStringLiteral("no widget %1 on this frame").arg(stem));
        ScriptPlayer::ClickOn(target);
        return true;
    }
    if (verb == QLatin1String("type")) {
        // The size test must come first, or w[1] could be out of range. An empty quoted text is
        // accepted and clears the box.
        auto* edit =
            w.size() == 2 && w[1].startsWith(u'"') ? qobject_cast<CEditEx*>(widget(w[0])) : nullptr;
        if (!edit) return bad(QStringLiteral("expected an edit box and a quoted text"));
        ScriptPlayer::TypeInto(edit, w[1].mid(1));
        return true;
    }
    if (verb == QLatin1String("choose")) {
        bool ok = w.size() == 2;
        const int index = number(1, &ok);
        auto* combo = ok ? qobject_cast<CComboBox_Ex*>(widget(w[0])) : nullptr;
        // With three items the valid indexes are 0 to 2. Choose() walks by arrow keys and could
        // not reach any other.
        if (!combo || index < 0 || index >= combo->count())
            return bad(QStringLiteral("expected a combo box and an item's index"));
        ScriptPlayer::Choose(combo, index);
        return true;
    }
    if (verb == QLatin1String("tick") || verb == QLatin1String("untick")) {
        auto* box = w.size() == 1 ? qobject_cast<CButtonEx*>(widget(w[0])) : nullptr;
        if (!box) return bad(QStringLiteral("expected a check box or radio button"));
        // A button already in the wanted state gets no click.
        ScriptPlayer::Tick(box, verb == QLatin1String("tick"));
        return true;
    }
    if (verb == QLatin1String("scroll")) {
        auto* bar = w.size() >= 2 ? qobject_cast<CScrollBarEx*>(widget(w[0])) : nullptr;
        if (!bar) return bad(QStringLiteral("expected a scroll bar and what to do with it"));
        bool ok = true;
        const QString how = w[1];
        // Without a number "down" means one click, and "down 3" means three.
        const int n = w.size() > 2 ? number(2, &ok) : 1;
        if (!ok || w.size() > 3) return bad(QStringLiteral("expected one number at the end"));
        if (how == QLatin1String("down") || how == QLatin1String("up"))
            ScriptPlayer::ScrollArrow(bar, how == QLatin1String("down"), n);
        else if (how == QLatin1String("page-down") || how == QLatin1String("page-up"))
            ScriptPlayer::ScrollPage(bar, how == QLatin1String("page-down"));
        else if (how == QLatin1String("thumb") && w.size() == 3)
            ScriptPlayer::DragThumb(bar, n);
        else if (how == QLatin1String("to") && w.size() == 3)
            ScriptPlayer::ScrollTo(bar, n);
        else
            return bad(QStringLiteral("expected down, up, page-down, page-up, thumb P or to P"));
        return true;
    }
    if (verb == QLatin1String("drag") || verb == QLatin1String("draw")) {
        // Both verbs take four numbers, and draw may add "with" and modifiers. w[5] is read below
        // only when six words are there.
        bool ok = w.size() == 4 ||
                  (verb == QLatin1String("draw") && w.size() == 6 && w[4] == QLatin1String("with"));
        const QPoint from(number(0, &ok), number(1, &ok));
        const QPoint to(number(2, &ok), number(3, &ok));
        const int mods = w.size() == 6 ? modifierBits(w[5]) : 0;
        if (!ok || mods < 0) return bad(QStringLiteral("expected X1 Y1 X2 Y2"));
        CFrame* frame = player.Frame();
        // QTest mouse events carry just the modifiers passed to them, so keys held by an earlier
        // input are added here.
        const Qt::KeyboardModifiers held = ScriptPlayer::QtModifiers(mods) | player.HeldModifiers();
        QTest::mouseMove(frame, from);
        QTest::mousePress(frame, Qt::LeftButton, held, from);
        if (verb == QLatin1String("drag")) {
            QTest::mouseMove(frame, to);  // with the button held
            QTest::mouseRelease(frame, Qt::LeftButton, held, to);
            return true;
        }
        // Asked for after the press, since the press is what makes the overlay. Without one the
        // move and release go to the frame, so a press that starts no line can be played too.
        CDrawGesture* gesture = run->DrawGesture(run->m_nCurFrame);
        QPointer<CTwoDraw> overlay = gesture ? gesture->Overlay() : nullptr;
        QWidget* on = overlay ? static_cast<QWidget*>(overlay.data()) : frame;
        QTest::mouseMove(on, to);
        QTest::mouseRelease(on, Qt::LeftButton, held, to);
        return true;
    }
    if (verb == QLatin1String("wait")) {
        bool ok = w.size() == 1;
        const int ms = number(0, &ok);
        if (!ok) return bad(QStringLiteral("expected the milliseconds"));
        // qWait() keeps the event loop going, so timers fire during the wait.
        QTest::qWait(ms);
        return true;
    }
    return bad(QStringLiteral("unknown input '%1'").arg(verb));
}

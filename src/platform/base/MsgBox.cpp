/*
 * Sends a message to the held list while holdWhile() runs, else to the presenter if one is set,
 * else to the record, answered from the queue. This state is shared file-wide without a lock, so
 * calls belong on one thread.
 */
#include "MsgBox.h"

#include "PendingClicks.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace {
MsgBox::Presenter g_presenter;
QList<MsgBox::Message> g_recorded;
QList<int> g_answers;
int g_holding = 0;
QList<MsgBox::Message> g_held;
}  // namespace

int MsgBox::show(const QString& text, const QString& caption, Buttons buttons, Icon icon)
{
    const Message message{text, caption, buttons, icon};
    // Checked first, so a held message reaches neither presenter nor record until it is replayed.
    if (g_holding > 0) {
        g_held.append(message);
        return defaultAnswer(buttons);
    }
    int answer;
    if (g_presenter) {
        answer = g_presenter(message);
    } else {
        g_recorded.append(message);
        answer = g_answers.isEmpty() ? defaultAnswer(buttons) : g_answers.takeFirst();
    }
    // A click on a page as the box closed is carried out before the caller
    // goes on, so that its checks see the page the learner chose.
    PendingClicks::settle();
    return answer;
}

void MsgBox::setPresenter(Presenter presenter)
{
    g_presenter = std::move(presenter);
}

void MsgBox::holdWhile(const std::function<void()>& work)
{
    ++g_holding;
    work();
    // Nested calls count: an inner one ending at depth 1 leaves its messages to the outermost.
    if (--g_holding > 0 || g_held.isEmpty()) return;
    // The exchange empties g_held now, so a later hold starts afresh; replayed answers are
    // dropped, the callers having already had the default.
    QTimer::singleShot(0, QCoreApplication::instance(), [held = std::exchange(g_held, {})] {
        for (const Message& m : held) show(m.text, m.caption, m.buttons, m.icon);
    });
}

QList<MsgBox::Message>& MsgBox::recorded()
{
    return g_recorded;
}

void MsgBox::queueAnswer(int answer)
{
    g_answers.append(answer);
}

void MsgBox::clear()
{
    g_recorded.clear();
    g_answers.clear();
}

int MsgBox::defaultAnswer(Buttons buttons)
{
    switch (buttons) {
    case YesNo:
    case YesNoCancel:
        return IdYes;
    case RetryCancel:
        return IdRetry;
    default:
        return IdOk;
    }
}

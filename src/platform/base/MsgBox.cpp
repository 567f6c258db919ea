#include "MsgBox.h"

#include <QDebug>

namespace {
MsgBox::Presenter g_presenter;
QList<MsgBox::Message> g_recorded;
QList<int> g_answers;
}  // namespace

int MsgBox::show(const QString& text, const QString& caption, Buttons buttons, Icon icon)
{
    const Message message{text, caption, buttons, icon};
    if (g_presenter) return g_presenter(message);
    g_recorded.append(message);
    return g_answers.isEmpty() ? defaultAnswer(buttons) : g_answers.takeFirst();
}

void MsgBox::setPresenter(Presenter presenter)
{
    g_presenter = std::move(presenter);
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

#pragma once

#include <QList>
#include <QString>
#include <functional>

// The one entry point for every message the program shows. The program installs
// a presenter that shows a real message box; until then, and under test, the
// message goes to the recording sink and the scripted answer is returned, so no
// test ever waits for a click.
class MsgBox {
public:
    enum Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
    enum Icon { NoIcon, Information, Warning, Error, Question };
    // Fixed answer numbers, which callers compare with.
    enum Answer { IdOk = 1, IdCancel = 2, IdRetry = 4, IdYes = 6, IdNo = 7 };

    struct Message {
        QString text;
        QString caption;
        Buttons buttons = Ok;
        Icon icon = NoIcon;
    };
    using Presenter = std::function<int(const Message&)>;

    static int show(const QString& text, const QString& caption = {}, Buttons buttons = Ok,
                    Icon icon = NoIcon);

    static void setPresenter(Presenter presenter);

    // Runs `work`; a message it shows meanwhile is answered with its default
    // button and shown from the event loop once `work` has returned. For work
    // done inside another process's request (a session manager's save): a
    // box would hold that request, and whatever waits on it, until the
    // learner closed it.
    static void holdWhile(const std::function<void()>& work);

    // Test sink: every message shown since the last clear, and the answers to
    // give next (first in, first out; when none is queued the default button).
    static QList<Message>& recorded();
    static void queueAnswer(int answer);
    static void clear();
    static int defaultAnswer(Buttons buttons);
};

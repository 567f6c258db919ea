#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "InputMethodSource.h"

class QWidget;

// The input methods the learner can switch to on this desktop: those of the
// input-method framework that runs (fcitx5, else IBus), else the X server's
// keyboard layouts. The first source that lists any answers.
//
// Another process may hang: the sources are asked at once, each in a worker
// thread of its own with connections of its own, while the interface thread
// goes on handling its events. Within the deadline (kDeadline unless set) of
// the question the answer is known; a source that has not answered by then
// lists nothing, and a switch not confirmed by then failed. A worker stuck in
// a hung daemon is left behind, never joined.
class InputMethods {
public:
    // Where the desktop's sources are reached; an empty address is no source.
    struct Desktop {
        QString sessionBus;  // D-Bus address of the session bus
        QString ibusBus;     // D-Bus address of IBus's own bus
        QByteArray display;  // X display name

        // From the environment of the program (or what a test set instead).
        static Desktop Current();
        static void SetForTest(std::optional<Desktop> desktop);
    };

    static constexpr std::chrono::milliseconds kDeadline{2000};
    // Far above any group a learner sets up: the menu lists no more.
    static constexpr int kMaxMethods = 100;
    // A name is cut to this many characters.
    static constexpr int kMaxName = 64;

    explicit InputMethods(const Desktop& desktop = Desktop::Current());
    ~InputMethods();

    // The time a list, a switch or the focus a switch waits for has from now
    // on; kDeadline unless set.
    void SetDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

    // Each name as plain text (see PlainName), at most kMaxMethods; the one
    // in use marked as the source says at this asking, so a switch the source
    // carried out after its deadline shows here.
    QList<InputMethodSource::Method> Methods();
    // Switches to a method of the last list; false when the source refused,
    // did not take it or did not say so in time.
    bool Switch(const QString& key);
    // The same for the window the learner types in: a framework switches the
    // input context it saw focused last, and tells the method of that one
    // (each window may have its own), and its module in the program gives a
    // window's context the focus only while the window is active and what
    // has the focus in it takes text. So the window is activated, and when
    // its focus takes no text, the window itself has the focus and takes
    // text while the framework is asked.
    QList<InputMethodSource::Method> MethodsFor(QWidget* window);
    bool SwitchFor(QWidget* window, const QString& key);

    // The workers of every InputMethods, those left behind included, that
    // have not ended yet.
    static int WorkersRunning();

    // A name a source gave, as text to show: without control and formatting
    // characters (a tab, a line break, a direction override), the spaces at
    // its ends, and cut to kMaxName characters.
    static QString PlainName(const QString& name);

private:
    template <class T>
    T ForWindow(QWidget* window, const std::function<T()>& ask);

    Desktop m_desktop;
    std::chrono::milliseconds m_deadline = kDeadline;
    std::shared_ptr<InputMethodSource> m_source;
};

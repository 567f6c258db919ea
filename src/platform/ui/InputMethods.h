#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "InputMethodSource.h"

// The input methods the learner can switch to on this desktop: those of the
// input-method framework that runs (fcitx5, else IBus), else the X server's
// keyboard layouts. The first source that lists any answers.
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

    explicit InputMethods(const Desktop& desktop = Desktop::Current());
    ~InputMethods();

    QList<InputMethodSource::Method> Methods();
    // Switches to a method of the last list; false when the source refused.
    bool Switch(const QString& key);

private:
    Desktop m_desktop;
    QList<QString> m_connections;
    std::unique_ptr<InputMethodSource> m_source;
};

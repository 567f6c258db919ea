#pragma once

#include <QList>
#include <QString>
#include <chrono>

// One of the desktop's sources of input methods: an input-method framework or
// the X server's keyboard layouts. Asked in a worker thread: it may wait on
// another process, at most until the deadline where it can tell one.
class InputMethodSource {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    struct Method {
        QString key;           // what the source switches by
        QString name;          // what the learner reads
        bool current = false;  // the one the source says is in use
    };

    virtual ~InputMethodSource() = default;
    // The methods the learner has set up, in the desktop's order, each with a
    // name, the one in use marked; empty when the source is not running or
    // answered out of shape.
    virtual QList<Method> Methods(Deadline deadline) = 0;
    // Switches to a method; false when the source refused or did not take it.
    virtual bool Switch(const QString& key, Deadline deadline) = 0;
};

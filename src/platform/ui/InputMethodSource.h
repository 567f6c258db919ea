#pragma once

#include <QList>
#include <QString>

// One of the desktop's sources of input methods: an input-method framework or
// the X server's keyboard layouts.
class InputMethodSource {
public:
    struct Method {
        QString key;   // what the source switches by
        QString name;  // what the learner reads
    };

    virtual ~InputMethodSource() = default;
    // The methods the learner has set up, in the desktop's order, each with a
    // name; empty when the source is not running.
    virtual QList<Method> Methods() = 0;
    // Switches to a method; false when the source refused or did not take it.
    virtual bool Switch(const QString& key) = 0;
};

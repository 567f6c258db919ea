#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct CChromeClass;

// Every simulated chrome class, for code that works with classes by name:
// the question descriptions' interpreter and the check of their button stems.
class CChromeRegistry {
public:
    CChromeRegistry() = delete;

    static const QList<const CChromeClass*>& All();
    static const CChromeClass* Find(const QString& className);
    // Whether the class builds a button with that picture stem (any case).
    static bool HasButton(const QString& className, const QString& stem);
    // Every picture name the classes ask the image store for, lower case.
    static QStringList PictureNames();
};

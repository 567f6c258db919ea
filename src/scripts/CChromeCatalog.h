#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>

// What the description language knows of the simulated chrome classes before
// the chrome itself exists: each class's picture folder, the form of its button
// stems and the builders scripts call. Once the chrome lands it can check stems
// against its own button tables through the resolver hook.
class CChromeCatalog {
public:
    struct Class {
        QString name;
        QString folder;
        QRegularExpression buttons;  // stems of its bar buttons, items and cells
        QStringList builders;        // method names after "Build"
    };

    // A class by its name or a description alias ("main menu", "start menu").
    static const Class* find(const QString& name);
    static const QList<Class>& classes();

    // Whether stem has the form of a button of the class and, when a resolver is
    // set, names a button the class really builds.
    static bool isButton(const QString& className, const QString& stem);
    static bool hasBuilder(const QString& className, const QString& builder);
    // A picture stem of the common store: folder\btn_...
    static bool isPictureStem(const QString& stem);

    using StemResolver = std::function<bool(const QString& className, const QString& stem)>;
    static void setStemResolver(StemResolver resolver);
};

#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QHash>
#include <QThread>
#include <functional>
#include <utility>

#include "PrivateDesktop.h"

// An entry of fcitx5's list of every input method it knows.
struct FcitxEntry {
    QString unique, name, nativeName, icon, label, language;
    bool configurable = false;
};
inline QDBusArgument& operator<<(QDBusArgument& a, const FcitxEntry& e)
{
    a.beginStructure();
    a << e.unique << e.name << e.nativeName << e.icon << e.label << e.language << e.configurable;
    a.endStructure();
    return a;
}
inline const QDBusArgument& operator>>(const QDBusArgument& a, FcitxEntry& e)
{
    a.beginStructure();
    a >> e.unique >> e.name >> e.nativeName >> e.icon >> e.label >> e.language >> e.configurable;
    a.endStructure();
    return a;
}

Q_DECLARE_METATYPE(FcitxEntry)

// An answer of the stand-in: the reply's arguments for a call.
using Answer = std::function<QVariantList(const QDBusMessage& call)>;

// A service on the private bus that answers as fcitx5's controller or IBus
// would, or as a program that took their names answers: by a table of
// answers per method; a method not in it is not answered at all. It answers
// from a thread of its own, whatever the test's thread is doing.
class DesktopStandIn : public QDBusVirtualObject {
public:
    explicit DesktopStandIn(const QString& address)
        : m_name(QStringLiteral("stand-in-%1").arg(++s_serial))
    {
        m_bus = QDBusConnection::connectToBus(address, m_name);
    }
    ~DesktopStandIn() override
    {
        m_bus.unregisterObject(QStringLiteral("/"));
        QDBusConnection::disconnectFromBus(m_name);
        m_thread.quit();
        m_thread.wait();
    }
    bool Serve(const QStringList& services)
    {
        for (const QString& service : services)
            if (!m_bus.registerService(service)) return false;
        if (!m_bus.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath))
            return false;
        m_thread.start();
        moveToThread(&m_thread);
        return true;
    }

    QHash<QString, Answer> answers;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const auto answer = answers.find(message.member());
        if (answer == answers.end()) return true;  // silence
        connection.send(message.createReply((*answer)(message)));
        return true;
    }

private:
    static inline int s_serial = 0;
    QThread m_thread;
    QString m_name;
    QDBusConnection m_bus{QString()};
};

inline QVariant fcitxGroup(const QStringList& methods)
{
    QList<FcitxItem> items;
    for (const QString& m : methods) items.append({m, {}});
    return QVariant::fromValue(items);
}

inline QVariant fcitxAvailable(const QList<std::pair<QString, QString>>& names)
{
    QList<FcitxEntry> entries;
    for (const auto& [unique, name] : names) entries.append({unique, name, {}, {}, {}, {}, false});
    return QVariant::fromValue(entries);
}

// The types the stand-in answers with, registered once per test program.
inline void RegisterStandInTypes()
{
    qDBusRegisterMetaType<FcitxEntry>();
    qDBusRegisterMetaType<QList<FcitxEntry>>();
    qDBusRegisterMetaType<QList<QDBusVariant>>();
}

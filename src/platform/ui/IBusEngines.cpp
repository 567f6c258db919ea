#include "IBusEngines.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>

#include "platform/base/RegularFile.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 3000;
// The daemon's address file is a few lines.
constexpr qint64 kMaxAddressFile = 4096;

QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path,
                  const QString& interface, const QString& method, const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    message.setAutoStartService(false);
    return bus.call(message, QDBus::Block, kTimeoutMs);
}

QDBusMessage callIBus(const QDBusConnection& bus, const QString& method, const QVariantList& args)
{
    return call(bus, u"org.freedesktop.IBus"_s, u"/org/freedesktop/IBus"_s,
                u"org.freedesktop.IBus"_s, method, args);
}

// What a reply carries in its first argument, with the variants it is
// wrapped in taken off.
QVariant firstValue(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    QVariant value = reply.arguments().at(0);
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

struct Engine {
    QString name;
    QString longName;
};

// An engine description as the daemon serialises it: its type name, its
// attachments, then the engine's name and long name, and more fields.
Engine readEngine(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return {};
    const QDBusArgument description = value.value<QDBusArgument>();
    if (description.currentType() != QDBusArgument::StructureType) return {};
    QString type;
    QVariantMap attachments;
    Engine engine;
    description.beginStructure();
    description >> type >> attachments >> engine.name >> engine.longName;
    description.endStructure();
    return type == u"IBusEngineDesc"_s ? engine : Engine{};
}

}  // namespace

QList<InputMethodSource::Method> IBusEngines::Methods()
{
    if (!m_bus.isConnected()) return {};
    // The learner's engines are kept by the daemon's configuration service.
    const QStringList chosen =
        firstValue(call(m_bus, u"org.freedesktop.IBus.Config"_s, u"/org/freedesktop/IBus/Config"_s,
                        u"org.freedesktop.IBus.Config"_s, u"GetValue"_s,
                        {u"general"_s, u"preload-engines"_s}))
            .toStringList();
    if (chosen.isEmpty()) return {};
    const QDBusMessage reply = callIBus(m_bus, u"GetEnginesByNames"_s, {chosen});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    if (list.currentType() != QDBusArgument::ArrayType) return {};

    QList<Method> methods;
    list.beginArray();
    while (!list.atEnd()) {
        QDBusVariant item;
        list >> item;
        const Engine engine = readEngine(item.variant());
        if (!engine.name.isEmpty() && !engine.longName.isEmpty())
            methods.append({engine.name, engine.longName});
    }
    list.endArray();
    return methods;
}

bool IBusEngines::Switch(const QString& key)
{
    if (callIBus(m_bus, u"SetGlobalEngine"_s, {key}).type() != QDBusMessage::ReplyMessage)
        return false;
    const QDBusMessage global = call(m_bus, u"org.freedesktop.IBus"_s, u"/org/freedesktop/IBus"_s,
                                     u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                                     {u"org.freedesktop.IBus"_s, u"GlobalEngine"_s});
    return readEngine(firstValue(global)).name == key;
}

QString IBusEngines::Address(const QString& configHome, const QByteArray& machineId,
                             const QString& display)
{
    // The daemon names its file after the machine, the display's host
    // ("unix" for a local one) and its number without the screen.
    QString host = u"unix"_s, number = u"0"_s;
    const qsizetype colon = display.lastIndexOf(u':');
    if (colon >= 0) {
        if (colon > 0) host = display.left(colon);
        number = display.mid(colon + 1).section(u'.', 0, 0);
    }
    if (configHome.isEmpty() || machineId.isEmpty()) return {};
    const QString file =
        QDir(configHome)
            .filePath(u"ibus/bus/%1-%2-%3"_s.arg(QString::fromLatin1(machineId), host, number));
    QByteArray text;
    if (RegularFile::read(file, text, kMaxAddressFile) != RegularFile::Ok) return {};
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("IBUS_ADDRESS="))
            return QString::fromUtf8(line.mid(int(sizeof "IBUS_ADDRESS=") - 1)).trimmed();
    }
    return {};
}

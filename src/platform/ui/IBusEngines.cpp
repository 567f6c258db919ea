#include "IBusEngines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/base/RegularFile.h"

using namespace Qt::StringLiterals;

namespace {

// The daemon's address file is a few lines.
constexpr qint64 kMaxAddressFile = 4096;

struct Engine {
    QString name;
    QString longName;
};

// An engine description as the daemon serialises it: its type name, its
// attachments, then the engine's name and long name, and more fields.
Engine readEngine(const QVariant& value)
{
    const QVariantList fields = value.toList();
    if (value.typeId() != QMetaType::QVariantList || fields.size() < 4) return {};
    for (int i : {0, 2, 3})
        if (fields.at(i).typeId() != QMetaType::QString) return {};
    if (fields.at(1).typeId() != QMetaType::QVariantList) return {};  // the attachments
    if (fields.at(0).toString() != u"IBusEngineDesc"_s) return {};
    return {fields.at(2).toString(), fields.at(3).toString()};
}

}  // namespace

QList<InputMethodSource::Method> IBusEngines::Methods(Deadline deadline)
{
    if (!m_bus.Open(deadline)) return {};
    // The learner's engines are kept by the daemon's configuration service.
    const auto preload =
        m_bus.Call(u"org.freedesktop.IBus.Config"_s, u"/org/freedesktop/IBus/Config"_s,
                   u"org.freedesktop.IBus.Config"_s, u"GetValue"_s,
                   {u"general"_s, u"preload-engines"_s}, "v", deadline);
    if (!preload || preload->at(0).typeId() != QMetaType::QVariantList) return {};
    QStringList chosen;
    for (const QVariant& name : preload->at(0).toList()) {
        if (name.typeId() != QMetaType::QString) return {};
        chosen.append(name.toString());
    }
    if (chosen.isEmpty()) return {};
    const auto engines =
        m_bus.Call(u"org.freedesktop.IBus"_s, u"/org/freedesktop/IBus"_s, u"org.freedesktop.IBus"_s,
                   u"GetEnginesByNames"_s, {chosen}, "av", deadline);
    if (!engines) return {};
    // The engine in use, read anew at each asking: a switch the daemon
    // carried out after its deadline shows here.
    const QString inUse = globalEngine(deadline);
    QList<Method> methods;
    for (const QVariant& item : engines->at(0).toList()) {
        const Engine engine = readEngine(item);
        if (!engine.name.isEmpty() && !engine.longName.isEmpty())
            methods.append({engine.name, engine.longName, engine.name == inUse});
    }
    return methods;
}

QString IBusEngines::globalEngine(Deadline deadline)
{
    const auto global = m_bus.Call(u"org.freedesktop.IBus"_s, u"/org/freedesktop/IBus"_s,
                                   u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                                   {u"org.freedesktop.IBus"_s, u"GlobalEngine"_s}, "v", deadline);
    return global ? readEngine(global->at(0)).name : QString();
}

bool IBusEngines::Switch(const QString& key, Deadline deadline)
{
    if (!m_bus.Open(deadline) ||
        !m_bus.Call(u"org.freedesktop.IBus"_s, u"/org/freedesktop/IBus"_s,
                    u"org.freedesktop.IBus"_s, u"SetGlobalEngine"_s, {key}, "", deadline))
        return false;
    // The daemon may answer an engine it could not start: the switch took
    // only when the engine reads back.
    return !key.isEmpty() && globalEngine(deadline) == key;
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
    const QString path =
        QDir(configHome)
            .filePath(u"ibus/bus/%1-%2-%3"_s.arg(QString::fromLatin1(machineId), host, number));
    // The user's own file: another's could send the program anywhere.
    QFile file;
    struct stat st {};
    if (RegularFile::open(file, path, QIODevice::ReadOnly, RegularFile::OwnLinks) !=
            RegularFile::Ok ||
        fstat(file.handle(), &st) != 0 || st.st_uid != geteuid() || st.st_size > kMaxAddressFile)
        return {};
    const QByteArray text = file.read(kMaxAddressFile + 1);
    if (text.size() > kMaxAddressFile) return {};
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("IBUS_ADDRESS=")) continue;
        const QString address =
            QString::fromUtf8(line.mid(int(sizeof "IBUS_ADDRESS=") - 1)).trimmed();
        return BusConnection::IsLocal(address) ? address : QString();
    }
    return {};
}

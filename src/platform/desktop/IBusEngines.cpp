#include "IBusEngines.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <climits>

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

// What the module is given in place of an address that failed: a local
// socket that can never be there, and a file that can never be there.
constexpr char kNoAddress[] = "unix:path=/dev/null/ibus";
constexpr char kNoFile[] = "/dev/null/ibus-address";

// The daemon's address file for the machine and a display's host and number.
QString addressFile(const QString& configHome, const QByteArray& machineId, const QString& host,
                    const QString& number)
{
    if (configHome.isEmpty() || machineId.isEmpty()) return {};
    return QDir(configHome)
        .filePath(u"ibus/bus/%1-%2-%3"_s.arg(QString::fromLatin1(machineId), host, number));
}

struct AddressFileText {
    QString address;  // empty when there is none or it was refused
    qint64 pid = -1;  // the daemon's process id, -1 when not given
    QString refused;  // why the file was refused, empty when it was not
};

// What the daemon's address file says, when it is the user's own regular file,
// not reached through another's link, of the size of an address file, and its
// address (the first given) is a local socket's.
AddressFileText readAddressFile(const QString& path)
{
    if (path.isEmpty()) return {};
    // The user's own file, which no one else could have written or put where
    // it stands: another's could send the program anywhere.
    QFile file;
    struct stat st {};
    RegularFile::Origin origin;
    const RegularFile::Status status =
        RegularFile::open(file, path, QIODevice::ReadOnly, RegularFile::OwnLinks, &origin);
    if (status == RegularFile::Missing) return {};
    if (status != RegularFile::Ok || fstat(file.handle(), &st) != 0 ||
        origin.owner != qint64(geteuid()) || RegularFile::trustOf(origin) != RegularFile::Trusted)
        return {
            {}, -1, u"is not the user's own regular file, where no one else could have put it"_s};
    const QByteArray text = file.read(kMaxAddressFile + 1);
    if (st.st_size > kMaxAddressFile || text.size() > kMaxAddressFile)
        return {{}, -1, u"is larger than an address file"_s};
    AddressFileText found;
    bool addressSeen = false;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("IBUS_DAEMON_PID=") && found.pid < 0) {
            bool ok = false;
            const qint64 pid =
                line.mid(int(sizeof "IBUS_DAEMON_PID=") - 1).trimmed().toLongLong(&ok);
            if (ok && pid > 0 && pid <= INT_MAX) found.pid = pid;
        }
        if (!line.startsWith("IBUS_ADDRESS=") || addressSeen) continue;
        addressSeen = true;
        const QString address =
            QString::fromUtf8(line.mid(int(sizeof "IBUS_ADDRESS=") - 1)).trimmed();
        if (BusConnection::IsLocal(address))
            found.address = address;
        else
            found.refused = u"names no local socket"_s;
    }
    return found;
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
    return readAddressFile(addressFile(configHome, machineId, host, number)).address;
}

QStringList IBusEngines::PrepareProcess()
{
    // Only that module reads the file ("ibus", or "ibus:" and its options).
    const QString module = QString::fromLocal8Bit(qgetenv("QT_IM_MODULE")).section(u':', 0, 0);
    if (module.toLower() != u"ibus"_s) return {};
    QStringList notes;
    // Read by others in the process as the daemon's address when it is set.
    if (qEnvironmentVariableIsSet("IBUS_ADDRESS") &&
        !BusConnection::IsLocal(qEnvironmentVariable("IBUS_ADDRESS"))) {
        qputenv("IBUS_ADDRESS", kNoAddress);
        notes << u"IBUS_ADDRESS names no local socket: replaced by an address of nothing"_s;
    }
    // The file the module would read: the one IBUS_ADDRESS_FILE names, else
    // the daemon's for the machine and the display, a Wayland display's name
    // standing for the X display's host and number.
    QString path = qEnvironmentVariable("IBUS_ADDRESS_FILE");
    if (!qEnvironmentVariableIsSet("IBUS_ADDRESS_FILE")) {
        const QString configHome =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const QByteArray machineId = QDBusConnection::localMachineId();
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
            path = addressFile(configHome, machineId, u"unix"_s,
                               qEnvironmentVariable("WAYLAND_DISPLAY"));
        } else {
            // As the module parses it: the host up to the first colon, the
            // number up to the screen.
            const QString display = qEnvironmentVariable("DISPLAY");
            const qsizetype colon = display.indexOf(u':');
            const QString host = colon > 0 ? display.left(colon) : u"unix"_s;
            path = addressFile(configHome, machineId, host,
                               display.mid(colon + 1).section(u'.', 0, 0));
        }
    }
    const AddressFileText found = readAddressFile(path);
    if (!found.refused.isEmpty())
        notes << u"The IBus address file %1 %2: Qt's ibus module reaches no daemon"_s.arg(
            path, found.refused);
    // The module reads a copy of what passed, which nobody can change: it
    // would read the file again whenever it changes, and by its name.
    QByteArray copy;
    if (!found.address.isEmpty() && found.pid > 0)
        copy = "IBUS_ADDRESS=" + found.address.toUtf8() +
               "\nIBUS_DAEMON_PID=" + QByteArray::number(found.pid) + '\n';
    const int fd = memfd_create("ibus-address", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ::write(fd, copy.constData(), size_t(copy.size())) != copy.size() ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) != 0) {
        if (fd >= 0) ::close(fd);
        qputenv("IBUS_ADDRESS_FILE", kNoFile);
        if (!copy.isEmpty())
            notes << u"The IBus address could not be copied: Qt's ibus module reaches no daemon"_s;
        return notes;
    }
    // Kept open for the life of the process; the module opens it by this name.
    qputenv("IBUS_ADDRESS_FILE", "/proc/self/fd/" + QByteArray::number(fd));
    return notes;
}

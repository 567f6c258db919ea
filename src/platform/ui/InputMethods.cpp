/*
 * Asks the desktop's sources of input methods in a fixed order and keeps the first that lists
 * something, so that a later Switch goes to the source the list came from. Methods must therefore
 * run before Switch. Each bus tried gets a connection under a fresh name, and the names are
 * collected until the destructor closes them.
 */
#include "InputMethods.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>

#include "FcitxInputMethods.h"
#include "IBusEngines.h"
#include "XkbLayouts.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<InputMethods::Desktop>& testDesktop()
{
    static std::optional<InputMethods::Desktop> desktop;
    return desktop;
}

}  // namespace

InputMethods::Desktop InputMethods::Desktop::Current()
{
    // A desktop set by a test replaces the whole environment, its empty addresses included.
    if (testDesktop()) return *testDesktop();
    Desktop desktop;
    desktop.display = qgetenv("DISPLAY");
    desktop.sessionBus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (desktop.sessionBus.isEmpty()) {
        // Where a desktop without the variable keeps its session bus.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty() && QFileInfo::exists(runtime + u"/bus"_s))
            desktop.sessionBus = u"unix:path="_s + runtime + u"/bus"_s;
    }
    desktop.ibusBus = qEnvironmentVariable("IBUS_ADDRESS");
    if (desktop.ibusBus.isEmpty())
        desktop.ibusBus = IBusEngines::Address(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
            QDBusConnection::localMachineId(), QString::fromLocal8Bit(desktop.display));
    return desktop;
}

void InputMethods::Desktop::SetForTest(std::optional<Desktop> desktop)
{
    testDesktop() = std::move(desktop);
}

InputMethods::InputMethods(const Desktop& desktop) : m_desktop(desktop) {}

InputMethods::~InputMethods()
{
    // The source goes first because it holds a copy of its connection, and Qt closes a connection
    // only once no copy refers to it.
    m_source.reset();
    for (const QString& name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
}

QList<InputMethodSource::Method> InputMethods::Methods()
{
    // A connection of this menu's own to each bus, closed with it: the
    // framework may have started or stopped since the last menu. A bus is
    // connected to only when the sources before it list nothing.
    const auto connect = [this](const QString& address) {
        // Connecting under a name already in use would return the existing connection, so the
        // number never repeats within the process, even across several objects.
        static std::atomic<int> serial = 0;
        const QString name = u"quillon-input-methods-%1"_s.arg(++serial);
        m_connections.append(name);
        return QDBusConnection::connectToBus(address, name);
    };
    QList<InputMethodSource::Method> methods;
    const auto answers = [&](std::unique_ptr<InputMethodSource> source) {
        methods = source->Methods();
        // A source that lists nothing is destroyed on return, while its connection's name stays in
        // m_connections for the destructor.
        if (!methods.isEmpty()) m_source = std::move(source);
        return !methods.isEmpty();
    };
    // Dropped before asking again: if no source answers this time, Switch returns false and does
    // not reach the source of an earlier list.
    m_source.reset();
    if (!m_desktop.sessionBus.isEmpty() &&
        answers(std::make_unique<FcitxInputMethods>(connect(m_desktop.sessionBus))))
        return methods;
    if (!m_desktop.ibusBus.isEmpty() &&
        answers(std::make_unique<IBusEngines>(connect(m_desktop.ibusBus))))
        return methods;
    if (!m_desktop.display.isEmpty() && answers(std::make_unique<XkbLayouts>(m_desktop.display)))
        return methods;
    return {};
}

bool InputMethods::Switch(const QString& key)
{
    return m_source && m_source->Switch(key);
}

#include "InputMethods.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <vector>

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
    m_source.reset();
    for (const QString& name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
}

QList<InputMethodSource::Method> InputMethods::Methods()
{
    // A connection of this menu's own to each bus, closed with it: the
    // framework may have started or stopped since the last menu.
    const auto connect = [this](const QString& address) {
        static std::atomic<int> serial = 0;
        const QString name = u"quillon-input-methods-%1"_s.arg(++serial);
        m_connections.append(name);
        return QDBusConnection::connectToBus(address, name);
    };
    std::vector<std::unique_ptr<InputMethodSource>> sources;
    if (!m_desktop.sessionBus.isEmpty())
        sources.push_back(std::make_unique<FcitxInputMethods>(connect(m_desktop.sessionBus)));
    if (!m_desktop.ibusBus.isEmpty())
        sources.push_back(std::make_unique<IBusEngines>(connect(m_desktop.ibusBus)));
    if (!m_desktop.display.isEmpty())
        sources.push_back(std::make_unique<XkbLayouts>(m_desktop.display));

    m_source.reset();
    for (std::unique_ptr<InputMethodSource>& source : sources) {
        QList<InputMethodSource::Method> methods = source->Methods();
        if (methods.isEmpty()) continue;
        m_source = std::move(source);
        return methods;
    }
    return {};
}

bool InputMethods::Switch(const QString& key)
{
    return m_source && m_source->Switch(key);
}

#include "InputMethods.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "FcitxInputMethods.h"
#include "IBusEngines.h"
#include "XkbLayouts.h"
#include "platform/base/Spin.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<InputMethods::Desktop>& testDesktop()
{
    static std::optional<InputMethods::Desktop> desktop;
    return desktop;
}

// What a worker answers, read by the interface thread once it is done.
template <class T>
struct Job {
    std::atomic<bool> done = false;
    T value{};
};

std::atomic<int> workersRunning = 0;

// Runs work on a thread that nobody joins: one stuck in another process's
// socket holds neither the interface thread nor the end of the program. The
// work owns (shares) everything it touches.
template <class T>
std::shared_ptr<Job<T>> startJob(std::function<T()> work)
{
    auto job = std::make_shared<Job<T>>();
    workersRunning.fetch_add(1);
    try {
        std::thread([job, work = std::move(work)] {
            job->value = work();
            job->done.store(true, std::memory_order_release);
            workersRunning.fetch_sub(1);
        }).detach();
    } catch (const std::system_error&) {
        job->done.store(true, std::memory_order_release);  // no thread: nothing answered
        workersRunning.fetch_sub(1);
    }
    return job;
}

int msUntil(InputMethodSource::Deadline deadline)
{
    return int(qMax<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                   deadline - std::chrono::steady_clock::now())
                                   .count()));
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

InputMethods::~InputMethods() = default;

QList<InputMethodSource::Method> InputMethods::Methods()
{
    using Methods = QList<InputMethodSource::Method>;
    const auto deadline = std::chrono::steady_clock::now() + m_deadline;
    // Connections of this menu's own, made in the workers: the framework may
    // have started or stopped since the last menu.
    std::vector<std::shared_ptr<InputMethodSource>> sources;
    if (!m_desktop.sessionBus.isEmpty())
        sources.push_back(std::make_shared<FcitxInputMethods>(m_desktop.sessionBus));
    if (!m_desktop.ibusBus.isEmpty())
        sources.push_back(std::make_shared<IBusEngines>(m_desktop.ibusBus));
    if (!m_desktop.display.isEmpty())
        sources.push_back(std::make_shared<XkbLayouts>(m_desktop.display));
    std::vector<std::shared_ptr<Job<Methods>>> jobs;
    for (const auto& source : sources)
        jobs.push_back(startJob<Methods>([source, deadline] { return source->Methods(deadline); }));

    // The first source in order that lists any, once those before it are
    // known to list none; at the deadline one not done lists none.
    const auto first = [&](bool waitForUndone) -> std::optional<size_t> {
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (!jobs[i]->done.load(std::memory_order_acquire)) {
                if (waitForUndone) return std::nullopt;
                continue;
            }
            if (!jobs[i]->value.isEmpty()) return i;
        }
        return jobs.size();
    };
    Spin::until([&] { return first(true).has_value(); }, msUntil(deadline));
    const size_t chosen = *first(false);
    m_source.reset();
    if (chosen == jobs.size()) return {};
    m_source = sources[chosen];
    Methods methods;
    for (const InputMethodSource::Method& method : std::as_const(jobs[chosen]->value)) {
        const QString name = PlainName(method.name);
        if (!name.isEmpty()) methods.append({method.key, name, method.current});
        if (methods.size() == kMaxMethods) break;
    }
    return methods;
}

int InputMethods::WorkersRunning()
{
    return workersRunning.load();
}

bool InputMethods::Switch(const QString& key)
{
    if (!m_source) return false;
    const auto deadline = std::chrono::steady_clock::now() + m_deadline;
    const auto job = startJob<bool>(
        [source = m_source, key, deadline] { return source->Switch(key, deadline); });
    const auto done = [&] { return job->done.load(std::memory_order_acquire); };
    return Spin::until(done, msUntil(deadline)) && job->value;
}

template <class T>
T InputMethods::ForWindow(QWidget* window, const std::function<T()>& ask)
{
    window->activateWindow();
    Spin::until([window] { return QGuiApplication::focusWindow() == window->windowHandle(); },
                int(m_deadline.count()));
    QObject* focus = QGuiApplication::focusObject();
    QInputMethodQueryEvent query(Qt::ImEnabled);
    if (focus) QCoreApplication::sendEvent(focus, &query);
    if (focus && query.value(Qt::ImEnabled).toBool()) return ask();
    // What has the focus takes no text (a button, a page without a text
    // field in focus): the window itself has the focus and takes text while
    // the framework is asked, and hands the focus back.
    const QPointer<QWidget> previous = window->focusWidget();
    if (previous) previous->clearFocus();
    const bool takesText = window->testAttribute(Qt::WA_InputMethodEnabled);
    window->setAttribute(Qt::WA_InputMethodEnabled, true);
    QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    T answer = ask();
    window->setAttribute(Qt::WA_InputMethodEnabled, takesText);
    QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    if (previous) previous->setFocus(Qt::OtherFocusReason);
    return answer;
}

QList<InputMethodSource::Method> InputMethods::MethodsFor(QWidget* window)
{
    if (!window) return Methods();
    return ForWindow<QList<InputMethodSource::Method>>(window, [this] { return Methods(); });
}

bool InputMethods::SwitchFor(QWidget* window, const QString& key)
{
    if (!window) return Switch(key);
    return ForWindow<bool>(window, [this, &key] { return Switch(key); });
}

QString InputMethods::PlainName(const QString& name)
{
    QString plain;
    int kept = 0;
    for (const char32_t c : name.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            continue;
        default:
            break;
        }
        if (++kept > kMaxName) break;
        plain += QString::fromUcs4(&c, 1);
    }
    return plain.trimmed();
}

#pragma once

#include <signal.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "EndsWithTest.h"
#include "TestGuard.h"
#include "platform/desktop/InputMethods.h"

// An (input-method name, layout) pair as fcitx5 passes them.
struct FcitxItem {
    QString first, second;
};

inline QDBusArgument& operator<<(QDBusArgument& a, const FcitxItem& p)
{
    a.beginStructure();
    a << p.first << p.second;
    a.endStructure();
    return a;
}
inline const QDBusArgument& operator>>(const QDBusArgument& a, FcitxItem& p)
{
    a.beginStructure();
    a >> p.first >> p.second;
    a.endStructure();
    return a;
}

// A desktop of the test's own: an X server, a session bus, and the
// input-method daemons on them, each a real program started here and ended
// with the desktop, or with the test when a guard ends it; their
// configuration lives in a home of its own. Header
// only: only tests that link the platform layer use it.
class PrivateDesktop {
public:
    PrivateDesktop()
    {
        qDBusRegisterMetaType<FcitxItem>();
        qDBusRegisterMetaType<QList<FcitxItem>>();
    }
    ~PrivateDesktop()
    {
        if (!m_client.isEmpty()) QDBusConnection::disconnectFromBus(m_client);
        if (!m_ibusClient.isEmpty()) QDBusConnection::disconnectFromBus(m_ibusClient);
        for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) Stop(**it);
    }

    // An Xvfb whose XKB groups are the layouts given ("us,de"). It keeps them
    // when its last client goes (an X server resets then by default). Its keys
    // do not repeat unless asked: a key a loaded machine lets go late is no
    // held key.
    bool StartX(const QString& layouts, const QString& screen = QStringLiteral("1024x768x24"),
                bool autoRepeat = false)
    {
        QProcess& x =
            start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                   autoRepeat ? QStringLiteral("r") : QStringLiteral("-r"),
                   QStringLiteral("-screen"), QStringLiteral("0"), screen});
        const QByteArray number = firstLine(x);
        if (number.isEmpty()) return false;
        m_display = ':' + number;
        return SetLayouts(layouts);
    }
    // Sets the X server's layouts again, as the desktop's settings would.
    bool SetLayouts(const QString& layouts)
    {
        QProcess set;
        set.start(QStringLiteral("setxkbmap"),
                  {QStringLiteral("-display"), QString::fromLatin1(m_display),
                   QStringLiteral("-layout"), layouts});
        return set.waitForFinished(TestGuard::Left()) && set.exitStatus() == QProcess::NormalExit &&
               set.exitCode() == 0;
    }

    // openbox, a real window manager, with this configuration (its rc.xml);
    // it has the screen once it owns WM_S0 (Pager::WaitForWindowManager).
    bool StartOpenbox(const QByteArray& configuration)
    {
        if (!write(QStringLiteral("openbox/rc.xml"), configuration)) return false;
        QProcess& wm = start(
            QStringLiteral("openbox"),
            {QStringLiteral("--config-file"), m_home.filePath(QStringLiteral("openbox/rc.xml"))});
        return wm.state() != QProcess::NotRunning;
    }

    bool StartSessionBus()
    {
        QProcess& bus = start(QStringLiteral("dbus-daemon"),
                              {QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        m_sessionBus = QString::fromUtf8(firstLine(bus));
        if (m_sessionBus.isEmpty()) return false;
        m_client = QStringLiteral("private-desktop-session");
        return QDBusConnection::connectToBus(m_sessionBus, m_client).isConnected();
    }

    // fcitx5 on the session bus with one group of these input methods (the
    // first is the one used when no input method is active), and a focused
    // input context of this test's own, as a program's text field has (none
    // when the test's program brings its own, or none is the point).
    bool StartFcitx(const QStringList& methods, bool withContext = true)
    {
        QString profile =
            QStringLiteral("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=%1\n")
                .arg(methods.value(1));
        for (int i = 0; i < methods.size(); ++i)
            profile +=
                QStringLiteral("[Groups/0/Items/%1]\nName=%2\nLayout=\n").arg(i).arg(methods[i]);
        profile += QStringLiteral("[GroupOrder]\n0=Default\n");
        if (!write(QStringLiteral("config/fcitx5/profile"), profile.toUtf8())) return false;
        // The X frontend would change the server's layouts as it switches;
        // the tests read those themselves.
        start(QStringLiteral("fcitx5"), {QStringLiteral("--disable=all"),
                                         QStringLiteral("--enable=dbus,dbusfrontend,keyboard")});
        if (!TestGuard::Until([&] { return FcitxGroup().size() == methods.size(); })) return false;
        if (!withContext) return true;
        // Its frontend for programs on the bus may come up after its controller.
        QDBusMessage created;
        const bool answered = TestGuard::Until([&] {
            created = session().call(frontendCall(
                QStringLiteral("/org/freedesktop/portal/inputmethod"),
                QStringLiteral("org.fcitx.Fcitx.InputMethod1"),
                QStringLiteral("CreateInputContext"),
                {QVariant::fromValue(
                    QList<FcitxItem>{{QStringLiteral("program"), QStringLiteral("test")}})}));
            return created.type() == QDBusMessage::ReplyMessage;
        });
        if (!answered || created.arguments().isEmpty()) return false;
        const QString context = created.arguments().at(0).value<QDBusObjectPath>().path();
        return session()
                   .call(frontendCall(context, QStringLiteral("org.fcitx.Fcitx.InputContext1"),
                                      QStringLiteral("FocusIn")))
                   .type() == QDBusMessage::ReplyMessage;
    }
    // The items of fcitx5's current group.
    QStringList FcitxGroup()
    {
        const QDBusMessage info = session().call(
            controller(QStringLiteral("InputMethodGroupInfo"), {QStringLiteral("Default")}),
            QDBus::Block, 2000);
        QStringList names;
        if (info.type() != QDBusMessage::ReplyMessage || info.arguments().size() < 2) return names;
        QList<FcitxItem> items;
        info.arguments().at(1).value<QDBusArgument>() >> items;
        for (const FcitxItem& item : items) names << item.first;
        return names;
    }
    // Sets the current group's input methods, as fcitx5's settings would.
    bool SetFcitxGroup(const QStringList& methods)
    {
        QList<FcitxItem> items;
        for (const QString& method : methods) items.append({method, {}});
        return session()
                   .call(controller(QStringLiteral("SetInputMethodGroupInfo"),
                                    {QStringLiteral("Default"), QStringLiteral("us"),
                                     QVariant::fromValue(items)}))
                   .type() == QDBusMessage::ReplyMessage;
    }
    QString FcitxCurrent()
    {
        const QDBusMessage reply = session().call(controller(QStringLiteral("CurrentInputMethod")));
        return reply.arguments().value(0).toString();
    }

    // ibus-daemon on a bus of its own, its settings kept in memory by IBus's
    // own configuration service, the learner's engines set to these.
    bool StartIBus(const QStringList& engines)
    {
        m_ibusBus = QStringLiteral("unix:path=") + m_home.filePath(QStringLiteral("ibus-bus"));
        start(QStringLiteral("ibus-daemon"),
              {QStringLiteral("--panel=disable"), QStringLiteral("--emoji-extension=disable"),
               QStringLiteral("--xim=no"), QStringLiteral("--config=/usr/libexec/ibus-memconf"),
               QStringLiteral("--address=") + m_ibusBus});
        const auto setEngines = [&] {
            QDBusMessage set = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.IBus.Config"),
                QStringLiteral("/org/freedesktop/IBus/Config"),
                QStringLiteral("org.freedesktop.IBus.Config"), QStringLiteral("SetValue"));
            set.setArguments({QStringLiteral("general"), QStringLiteral("preload-engines"),
                              QVariant::fromValue(QDBusVariant(engines))});
            return ibus().call(set, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
        };
        return TestGuard::Until([&] {
            if (m_ibusClient.isEmpty() || !ibus().isConnected()) {
                if (!m_ibusClient.isEmpty()) QDBusConnection::disconnectFromBus(m_ibusClient);
                m_ibusClient = QStringLiteral("private-desktop-ibus-%1").arg(++m_ibusTries);
                QDBusConnection::connectToBus(m_ibusBus, m_ibusClient);
            }
            return ibus().isConnected() && setEngines();
        });
    }
    QString IBusGlobalEngine()
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.IBus"), QStringLiteral("/org/freedesktop/IBus"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get.setArguments({QStringLiteral("org.freedesktop.IBus"), QStringLiteral("GlobalEngine")});
        QVariant value = ibus().call(get, QDBus::Block, 2000).arguments().value(0);
        while (value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return {};
        const QDBusArgument description = value.value<QDBusArgument>();
        QString type, name;
        QVariantMap attachments;
        description.beginStructure();
        description >> type >> attachments >> name;
        description.endStructure();
        return name;
    }

    // Ends a daemon of this desktop by its program's name.
    void Kill(const QString& program)
    {
        for (const auto& p : m_processes)
            if (p->program() == program) Stop(*p);
    }
    // Sends a daemon a signal (SIGSTOP: how a hung daemon looks); a stopped
    // one is let go on again when the desktop ends.
    void Signal(const QString& program, int signal)
    {
        for (const auto& p : m_processes)
            if (p->program() == program && p->state() != QProcess::NotRunning)
                ::kill(pid_t(p->processId()), signal);
    }

    InputMethods::Desktop Desktop() const { return {m_sessionBus, m_ibusBus, m_display}; }
    // The process of each daemon started, running or not.
    QList<qint64> ProcessIds() const
    {
        QList<qint64> ids;
        for (const auto& p : m_processes) ids << p->processId();
        return ids;
    }
    // The configuration folder of the desktop's daemons (XDG_CONFIG_HOME).
    QString ConfigHome() const { return m_home.filePath(QStringLiteral("config")); }
    // What a program on this desktop adds to its environment: the X server,
    // the session bus and the input module it loads.
    QProcessEnvironment ProgramEnvironment(const QString& imModule) const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionBus);
        env.insert(QStringLiteral("QT_IM_MODULE"), imModule);
        return env;
    }
    QByteArray Display() const { return m_display; }
    QString Log() const
    {
        QString log;
        for (const auto& p : m_processes)
            log += p->program() + QStringLiteral(": ") +
                   QString::fromLocal8Bit(p->readAllStandardError());
        return log;
    }

private:
    QProcess& start(const QString& program, const QStringList& args)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));
        if (!m_sessionBus.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionBus);
        if (!m_display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        process->setProcessEnvironment(env);
        process->setChildProcessModifier(EndsWithTest());
        process->start(program, args);
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }
    // The first line a daemon prints (where it is reached); empty when it
    // ends or says nothing in time.
    static QByteArray firstLine(QProcess& p)
    {
        if (!TestGuard::Until(
                [&] { return p.canReadLine() || p.state() == QProcess::NotRunning; }) ||
            !p.canReadLine())
            return {};
        return p.readLine().trimmed();
    }
    static void Stop(QProcess& p)
    {
        if (p.state() == QProcess::NotRunning) return;
        ::kill(pid_t(p.processId()), SIGCONT);
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    bool write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_home.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QDBusConnection session() const { return QDBusConnection(m_client); }
    QDBusConnection ibus() const { return QDBusConnection(m_ibusClient); }
    static QDBusMessage fcitxCall(const QString& service, const QString& path,
                                  const QString& interface, const QString& method,
                                  const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
        m.setArguments(args);
        m.setAutoStartService(false);
        return m;
    }
    static QDBusMessage controller(const QString& method, const QVariantList& args = {})
    {
        return fcitxCall(QStringLiteral("org.fcitx.Fcitx5"), QStringLiteral("/controller"),
                         QStringLiteral("org.fcitx.Fcitx.Controller1"), method, args);
    }
    static QDBusMessage frontendCall(const QString& path, const QString& interface,
                                     const QString& method, const QVariantList& args = {})
    {
        return fcitxCall(QStringLiteral("org.freedesktop.portal.Fcitx"), path, interface, method,
                         args);
    }

    QTemporaryDir m_home;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QByteArray m_display;
    QString m_sessionBus;
    QString m_client;
    QString m_ibusBus;
    QString m_ibusClient;
    int m_ibusTries = 0;
};

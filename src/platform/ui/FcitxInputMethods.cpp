#include "FcitxInputMethods.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// A framework that does not answer within this leaves the menu without it.
constexpr int kTimeoutMs = 3000;

// A call to the controller, without starting fcitx5 when it is not running
// (the session bus could start it on demand).
QDBusMessage call(const QDBusConnection& bus, const QString& method, const QVariantList& args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(u"org.fcitx.Fcitx5"_s, u"/controller"_s,
                                                          u"org.fcitx.Fcitx.Controller1"_s, method);
    message.setArguments(args);
    message.setAutoStartService(false);
    return bus.call(message, QDBus::Block, kTimeoutMs);
}

bool answered(const QDBusMessage& reply, int arguments)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() >= arguments;
}

// The display names of every input method fcitx5 knows, by unique name.
QHash<QString, QString> displayNames(const QDBusConnection& bus)
{
    QHash<QString, QString> names;
    const QDBusMessage reply = call(bus, u"AvailableInputMethods"_s);
    if (!answered(reply, 1)) return names;
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    if (list.currentType() != QDBusArgument::ArrayType) return names;
    list.beginArray();
    while (!list.atEnd()) {
        QString unique, name, nativeName, icon, label, language;
        bool configurable = false;
        list.beginStructure();
        list >> unique >> name >> nativeName >> icon >> label >> language >> configurable;
        list.endStructure();
        names.insert(unique, name);
    }
    list.endArray();
    return names;
}

}  // namespace

QList<InputMethodSource::Method> FcitxInputMethods::Methods()
{
    const QStringList group = currentGroup();
    if (group.isEmpty()) return {};
    const QHash<QString, QString> names = displayNames(m_bus);
    QList<Method> methods;
    for (const QString& unique : group) {
        const QString name = names.value(unique);
        if (!name.isEmpty()) methods.append({unique, name});
    }
    return methods;
}

bool FcitxInputMethods::Switch(const QString& key)
{
    if (call(m_bus, u"SetCurrentIM"_s, {key}).type() != QDBusMessage::ReplyMessage) return false;
    // fcitx5 ignores a method that is not in the current group, without an
    // error. The method in use cannot be read back: while a window that takes
    // no text has the focus (the toolbar just clicked) it reads as the group's
    // first. Its state can: the first method is the inactive state, any other
    // the active one (0: no program has an input context).
    const qsizetype index = currentGroup().indexOf(key);
    if (index < 0) return false;
    const QDBusMessage state = call(m_bus, u"State"_s);
    if (!answered(state, 1)) return false;
    const int now = state.arguments().at(0).toInt();
    return now == 0 || now == (index == 0 ? 1 : 2);
}

QStringList FcitxInputMethods::currentGroup() const
{
    if (!m_bus.isConnected()) return {};
    const QDBusMessage group = call(m_bus, u"CurrentInputMethodGroup"_s);
    if (!answered(group, 1)) return {};
    const QDBusMessage info =
        call(m_bus, u"InputMethodGroupInfo"_s, {group.arguments().at(0).toString()});
    if (!answered(info, 2)) return {};
    const QDBusArgument items = info.arguments().at(1).value<QDBusArgument>();
    if (items.currentType() != QDBusArgument::ArrayType) return {};
    QStringList names;
    items.beginArray();
    while (!items.atEnd()) {
        QString unique, layout;
        items.beginStructure();
        items >> unique >> layout;
        items.endStructure();
        names.append(unique);
    }
    items.endArray();
    return names;
}

#include "FcitxInputMethods.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>

using namespace Qt::StringLiterals;

std::optional<QVariantList> FcitxInputMethods::call(const QString& method, const QVariantList& args,
                                                    const char* signature, Deadline deadline)
{
    if (!m_bus.Open(deadline)) return {};
    return m_bus.Call(u"org.fcitx.Fcitx5"_s, u"/controller"_s, u"org.fcitx.Fcitx.Controller1"_s,
                      method, args, signature, deadline);
}

std::optional<QVariantList> FcitxInputMethods::callAfterFocus(const QString& method,
                                                              const QVariantList& args,
                                                              const char* signature,
                                                              Deadline deadline)
{
    // fcitx5 switches, and tells the method of, the input context it saw
    // focused last. The program's own, when fcitx5's module is loaded into
    // it, reports its focus on its connection: a call there comes after it,
    // where one on another connection could overtake it and reach another
    // context.
    const QDBusConnection module(u"fcitx"_s);
    if (!module.isConnected()) return call(method, args, signature, deadline);
    QDBusMessage message = QDBusMessage::createMethodCall(u"org.fcitx.Fcitx5"_s, u"/controller"_s,
                                                          u"org.fcitx.Fcitx.Controller1"_s, method);
    message.setArguments(args);
    message.setAutoStartService(false);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    const QDBusMessage reply = module.call(message, QDBus::Block, int(left.count()));
    if (reply.type() != QDBusMessage::ReplyMessage ||
        reply.signature() != QString::fromLatin1(signature))
        return {};
    return reply.arguments();
}

QList<InputMethodSource::Method> FcitxInputMethods::Methods(Deadline deadline)
{
    const QStringList group = currentGroup(deadline);
    if (group.isEmpty()) return {};
    // Every method fcitx5 knows: (unique name, name, native name, icon,
    // label, language, configurable).
    const auto available = call(u"AvailableInputMethods"_s, {}, "a(ssssssb)", deadline);
    if (!available) return {};
    QHash<QString, QString> names;
    for (const QVariant& entry : available->at(0).toList()) {
        const QVariantList fields = entry.toList();
        names.insert(fields.at(0).toString(), fields.at(1).toString());
    }
    // The method in use, read anew at each asking: a switch fcitx5 carried
    // out after its deadline shows here.
    const auto current = callAfterFocus(u"CurrentInputMethod"_s, {}, "s", deadline);
    const QString inUse = current ? current->at(0).toString() : QString();
    QList<Method> methods;
    for (const QString& unique : group) {
        const QString name = names.value(unique);
        if (!name.isEmpty()) methods.append({unique, name, unique == inUse});
    }
    return methods;
}

bool FcitxInputMethods::Switch(const QString& key, Deadline deadline)
{
    if (!callAfterFocus(u"SetCurrentIM"_s, {key}, "", deadline)) return false;
    // fcitx5 answers without an error a method it did not take (one not in
    // the current group, or no program's input context to take it): the
    // switch took only when the method reads back.
    const auto current = callAfterFocus(u"CurrentInputMethod"_s, {}, "s", deadline);
    return current && current->at(0).toString() == key;
}

QStringList FcitxInputMethods::currentGroup(Deadline deadline)
{
    const auto group = call(u"CurrentInputMethodGroup"_s, {}, "s", deadline);
    if (!group) return {};
    // (default layout, [(unique name, layout)]).
    const auto info =
        call(u"InputMethodGroupInfo"_s, {group->at(0).toString()}, "sa(ss)", deadline);
    if (!info) return {};
    QStringList names;
    for (const QVariant& item : info->at(1).toList()) names.append(item.toList().at(0).toString());
    return names;
}

/*
 * Makes blocking method calls over a private libdbus connection, with no dispatch loop or
 * handlers. Open checks the address with IsLocal, connects, sets the size limits and sends the
 * greeting through Call, so it has to come before the caller's own calls. Call builds its message
 * with appendArguments, sends it, and takes messages off the queue until the reply to its serial
 * turns up or the deadline passes. readValue then turns that reply into Qt values. Failures come
 * back as false or as no value, without a reason.
 */
#include "BusConnection.h"

#include <dbus/dbus.h>

#include <QStringList>
#include <memory>

namespace {

// Lets the message be released on the early returns in Call.
struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<DBusMessage, MessageUnref>;

int remainingMs(BusConnection::Deadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The cap keeps a far deadline within int; Call's loop simply waits again when a capped wait
    // ends. With less than a millisecond left the result is 0, which Call takes as expired.
    return int(std::min<qint64>(left.count(), 60000));
}

// A string libdbus takes without aborting: UTF-8 without a NUL.
bool appendString(DBusMessageIter* iter, const QString& text)
{
    // libdbus reads the text as a C string, so anything after a NUL would be lost.
    if (text.contains(QChar(0))) return false;
    const QByteArray bytes = text.toUtf8();
    const char* data = bytes.constData();
    return dbus_validate_utf8(data, nullptr) &&
           dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &data);
}

// On false the message may be partly filled, and Call drops it unsent. Only strings and string
// lists are taken; other types are refused, not converted.
bool appendArguments(DBusMessage* message, const QVariantList& args)
{
    DBusMessageIter iter;
    dbus_message_iter_init_append(message, &iter);
    for (const QVariant& arg : args) {
        if (arg.typeId() == QMetaType::QString) {
            if (!appendString(&iter, arg.toString())) return false;
        } else if (arg.typeId() == QMetaType::QStringList) {
            DBusMessageIter array;
            if (!dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "s", &array))
                return false;
            bool ok = true;
            for (const QString& s : arg.toStringList()) ok = ok && appendString(&array, s);
            if (!ok) {
                // libdbus wants an opened container closed or abandoned before the message is let
                // go.
                dbus_message_iter_abandon_container(&iter, &array);
                return false;
            }
            if (!dbus_message_iter_close_container(&iter, &array)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The value at iter, libdbus having checked that the message is well formed;
// false once the budget of values is spent or a type has no Qt value here.
bool readValue(DBusMessageIter* iter, QVariant& out, int& budget)
{
    // The budget is shared by all levels of nesting, and containers count as well: an array of
    // three strings costs 4, a variant holding a number 2.
    if (--budget < 0) return false;
    const int type = dbus_message_iter_get_arg_type(iter);
    switch (type) {
    case DBUS_TYPE_STRING:
    case DBUS_TYPE_OBJECT_PATH:
    case DBUS_TYPE_SIGNATURE: {
        const char* text = nullptr;
        dbus_message_iter_get_basic(iter, &text);
        // text points into the message, which Call releases; the QString is a copy that outlives
        // it.
        out = QString::fromUtf8(text);
        return true;
    }
    case DBUS_TYPE_BOOLEAN: {
        // libdbus writes a dbus_bool_t, which is wider than a C++ bool, so a bool must not be
        // handed to it directly.
        dbus_bool_t value = false;
        dbus_message_iter_get_basic(iter, &value);
        out = bool(value);
        return true;
    }
    case DBUS_TYPE_BYTE: {
        unsigned char value = 0;
        dbus_message_iter_get_basic(iter, &value);
        out = int(value);
        return true;
    }
    case DBUS_TYPE_INT16:
    case DBUS_TYPE_UINT16:
    case DBUS_TYPE_INT32:
    case DBUS_TYPE_UINT32:
    case DBUS_TYPE_INT64:
    case DBUS_TYPE_UINT64: {
        // The union has room for any of these widths; the inner switch reads the member that
        // matches the type.
        DBusBasicValue value{};
        dbus_message_iter_get_basic(iter, &value);
        switch (type) {
        case DBUS_TYPE_INT16:
            out = int(value.i16);
            break;
        case DBUS_TYPE_UINT16:
            out = int(value.u16);
            break;
        case DBUS_TYPE_INT32:
            out = int(value.i32);
            break;
        case DBUS_TYPE_UINT32:
            // Kept in 64 bits because 4294967295 would turn into -1 as an int.
            out = qint64(value.u32);
            break;
        case DBUS_TYPE_INT64:
            out = qint64(value.i64);
            break;
        default:
            out = quint64(value.u64);
            break;
        }
        return true;
    }
    case DBUS_TYPE_DOUBLE: {
        double value = 0;
        dbus_message_iter_get_basic(iter, &value);
        out = value;
        return true;
    }
    case DBUS_TYPE_VARIANT: {
        DBusMessageIter inner;
        dbus_message_iter_recurse(iter, &inner);
        return readValue(&inner, out, budget);
    }
    case DBUS_TYPE_ARRAY:
    case DBUS_TYPE_STRUCT:
    case DBUS_TYPE_DICT_ENTRY: {
        DBusMessageIter inner;
        dbus_message_iter_recurse(iter, &inner);
        // A dictionary with the one entry "k" to 1 becomes a list holding the list "k", 1. An
        // empty array gives an empty list, as the inner iterator starts out at DBUS_TYPE_INVALID.
        QVariantList items;
        while (dbus_message_iter_get_arg_type(&inner) != DBUS_TYPE_INVALID) {
            QVariant item;
            if (!readValue(&inner, item, budget)) return false;
            items.append(std::move(item));
            dbus_message_iter_next(&inner);
        }
        out = items;
        return true;
    }
    default:  // a file descriptor, or nothing
        return false;
    }
}

}  // namespace

BusConnection::~BusConnection()
{
    if (!m_connection) return;
    // libdbus requires a private connection to be closed before its last reference is dropped.
    dbus_connection_close(m_connection);
    dbus_connection_unref(m_connection);
}

bool BusConnection::IsLocal(const QString& address)
{
    const QByteArray text = address.toUtf8();
    DBusAddressEntry** entries = nullptr;
    int count = 0;
    DBusError error;
    dbus_error_init(&error);
    // The NUL test comes first, since the parser would see only the text before it. A failed parse
    // hands out no entries, so there is just the error to free.
    if (address.contains(QChar(0)) ||
        !dbus_parse_address(text.constData(), &entries, &count, &error)) {
        dbus_error_free(&error);
        return false;
    }
    // Every entry is tried in turn: each must be a socket to connect to.
    bool local = count > 0;
    for (int i = 0; i < count && local; ++i) {
        const char* path = dbus_address_entry_get_value(entries[i], "path");
        const char* abstract = dbus_address_entry_get_value(entries[i], "abstract");
        // Exactly one of path and abstract must be given. The keys tmpdir, dir and runtime
        // describe where a server listens, not a socket to connect to.
        local = qstrcmp(dbus_address_entry_get_method(entries[i]), "unix") == 0 &&
                (path != nullptr) != (abstract != nullptr) &&
                !dbus_address_entry_get_value(entries[i], "tmpdir") &&
                !dbus_address_entry_get_value(entries[i], "dir") &&
                !dbus_address_entry_get_value(entries[i], "runtime");
    }
    dbus_address_entries_free(entries);
    return local;
}

bool BusConnection::Open(Deadline deadline)
{
    if (m_opened) return *m_opened;
    // Set before the first attempt, so that an early return below is remembered as a failure and
    // later calls do not try again.
    m_opened = false;
    if (!IsLocal(m_address)) return false;
    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with other users of libdbus in the process, so the
    // destructor may close it.
    m_connection = dbus_connection_open_private(m_address.toUtf8().constData(), &error);
    dbus_error_free(&error);
    if (!m_connection) return false;
    dbus_connection_set_exit_on_disconnect(m_connection, false);
    dbus_connection_set_max_message_size(m_connection, kMaxMessage);
    // One message may take 4 MiB, and received messages still held 8 MiB together.
    dbus_connection_set_max_received_size(m_connection, 2 * kMaxMessage);
    // The bus answers nothing else before this greeting.
    m_opened =
        Call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("Hello"), {}, "s", deadline)
            .has_value();
    return *m_opened;
}

std::optional<QVariantList> BusConnection::Call(const QString& service, const QString& path,
                                                const QString& interface, const QString& method,
                                                const QVariantList& args, const char* signature,
                                                Deadline deadline)
{
    if (!m_connection || !dbus_connection_get_is_connected(m_connection)) return {};
    const QByteArray names[] = {service.toUtf8(), path.toUtf8(), interface.toUtf8(),
                                method.toUtf8()};
    // libdbus treats a malformed name as a programming error, so names are checked before the
    // message is built.
    if (!dbus_validate_bus_name(names[0].constData(), nullptr) ||
        !dbus_validate_path(names[1].constData(), nullptr) ||
        !dbus_validate_interface(names[2].constData(), nullptr) ||
        !dbus_validate_member(names[3].constData(), nullptr))
        return {};
    const MessagePtr call(dbus_message_new_method_call(names[0].constData(), names[1].constData(),
                                                       names[2].constData(), names[3].constData()));
    if (!call || !appendArguments(call.get(), args)) return {};
    // When the service is not running, the bus answers with an error, which ends the call below
    // without a value.
    dbus_message_set_auto_start(call.get(), false);
    dbus_uint32_t serial = 0;
    if (!dbus_connection_send(m_connection, call.get(), &serial)) return {};
    for (;;) {
        while (DBusMessage* popped = dbus_connection_pop_message(m_connection)) {
            const MessagePtr message(popped);
            // Skips signals, and a late reply to an earlier call that ran out of time: its serial
            // differs from this one's.
            if (dbus_message_get_reply_serial(popped) != serial) continue;
            if (dbus_message_get_type(popped) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
                !dbus_message_has_signature(popped, signature))
                return {};
            QVariantList values;
            int budget = kMaxValues;
            DBusMessageIter iter;
            // A reply without arguments skips the block and returns an empty list, which is still
            // a success, unlike no value. Otherwise the iterator already stands on the first
            // argument, hence the do loop.
            if (dbus_message_iter_init(popped, &iter)) {
                do {
                    QVariant value;
                    if (!readValue(&iter, value, budget)) return {};
                    values.append(std::move(value));
                } while (dbus_message_iter_next(&iter));
            }
            return values;
        }
        // The queue is emptied before the clock is read, so a reply that is already here counts
        // even when the deadline has just passed. dbus_connection_read_write also writes out what
        // is still queued, and returns after any traffic, so the loop looks again.
        const int left = remainingMs(deadline);
        if (left <= 0 || !dbus_connection_read_write(m_connection, left)) return {};
    }
}

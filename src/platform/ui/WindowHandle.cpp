/*
 * Serves a one-line text protocol on a local socket whose path is made from the window's number.
 * On the window's side Publish opens a server as a child of the window and answer() handles its
 * connections. On the asking side GetWindowText and RestoreAndActivate go through ask(), which
 * sends one word and waits for one line. The two processes share nothing but the number, so
 * socketPath() must give both the same path.
 */
#include "WindowHandle.h"

#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>

#include "platform/base/AppPaths.h"

namespace {

const char kHandleProperty[] = "_quillon_windowHandle";
const char kServerName[] = "_quillon_windowServer";
// Longest request in bytes; "title" or "raise" with its line end takes 6.
constexpr qint64 kMaxRequest = 16;

QString socketPath(quint32 handle)
{
    // The runtime folder belongs to the user alone, so no other user can put a
    // socket of this name in our way or reach ours.
    static const QString dir = [] {
        const QString runtime = AppPaths::runtimeFolder();
        return runtime.isEmpty() ? QDir::tempPath() : runtime;
    }();
    // Eight hex digits padded with zeros: handle 42 gives quillon-window-0000002a.
    return dir + QStringLiteral("/quillon-window-%1").arg(handle, 8, 16, QLatin1Char('0'));
}

void answer(QLocalSocket* socket, QPointer<QWidget> window)
{
    // One readyRead may bring several lines or part of one; a part stays buffered until the rest
    // arrives.
    while (socket->canReadLine()) {
        const QByteArray request = socket->readLine(kMaxRequest + 1).trimmed();
        if (!window) {
            socket->disconnectFromServer();
            return;
        }
        if (request == "title") {
            socket->write(window->windowTitle().toUtf8() + '\n');
        } else if (request == "raise") {
            // Plain show() would leave a minimised or maximised window in that state.
            if (window->isMinimized() || window->isMaximized() || window->isFullScreen())
                window->showNormal();
            else
                window->show();
            window->raise();
            window->activateWindow();
            socket->write("ok\n");
        } else {
            socket->disconnectFromServer();
            return;
        }
    }
    // A peer that sends a long line without its end is not served.
    if (socket->bytesAvailable() > kMaxRequest) socket->disconnectFromServer();
}

// One request and its one-line answer; a null array when nothing answers.
QByteArray ask(quint32 handle, const QByteArray& request, int timeoutMs)
{
    if (handle == 0) return {};
    QLocalSocket socket;
    QEventLoop loop;
    QByteArray reply;
    bool done = false;
    const auto finish = [&] {
        done = true;
        loop.quit();
    };
    // The loop is the context of these handlers and of the timer, so they end with it and a late
    // timeout finds nothing to call.
    QObject::connect(&socket, &QLocalSocket::connected, &loop,
                     [&] { socket.write(request + '\n'); });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        if (socket.canReadLine()) {
            reply = socket.readLine(4096);
            if (reply.endsWith('\n')) reply.chop(1);
            // An empty title is still an answer; null is kept for no answer at all.
            if (reply.isNull()) reply = QByteArray("");
            finish();
        }
    });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, finish);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, finish);
    QTimer::singleShot(timeoutMs, &loop, finish);
    socket.connectToServer(socketPath(handle));
    // The connection may fail at once, and a quit() before exec() has no effect; without the flag
    // the loop would wait out the whole timeout.
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    socket.abort();
    return reply;
}

}  // namespace

// Tries up to eight random numbers and keeps the first whose socket can be opened; a 0 or a path
// already in use costs one attempt.
quint32 WindowHandle::Publish(QWidget* window)
{
    Withdraw(window);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const quint32 handle = QRandomGenerator::system()->generate();
        if (handle == 0) continue;
        auto* server = new QLocalServer(window);
        server->setObjectName(QLatin1String(kServerName));
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!server->listen(socketPath(handle))) {
            delete server;
            continue;
        }
        const QPointer<QWidget> guard(window);
        QObject::connect(server, &QLocalServer::newConnection, server, [server, guard] {
            while (QLocalSocket* socket = server->nextPendingConnection()) {
                // The server would keep its sockets until it is deleted itself, so they are freed
                // as they disconnect.
                QObject::connect(socket, &QLocalSocket::disconnected, socket,
                                 &QObject::deleteLater);
                QObject::connect(socket, &QLocalSocket::readyRead, socket,
                                 [socket, guard] { answer(socket, guard); });
            }
        });
        window->setProperty(kHandleProperty, handle);
        return handle;
    }
    return 0;
}

void WindowHandle::Withdraw(QWidget* window)
{
    if (!window) return;
    // Deleting the server ends its open connections too. Only direct children are searched, so a
    // published child window keeps its own server.
    delete window->findChild<QLocalServer*>(QLatin1String(kServerName), Qt::FindDirectChildrenOnly);
    // An invalid value removes the property, and Of() reads 0 again.
    window->setProperty(kHandleProperty, QVariant());
}

quint32 WindowHandle::Of(const QWidget* window)
{
    return window ? window->property(kHandleProperty).toUInt() : 0;
}

QString WindowHandle::GetWindowText(quint32 handle, int maxChars, int timeoutMs)
{
    const QByteArray reply = ask(handle, "title", timeoutMs);
    if (reply.isNull()) return {};
    // Cut after decoding, so that no UTF-8 sequence is split.
    QString title = QString::fromUtf8(reply).left(maxChars);
    if (title.isNull()) title = QStringLiteral("");
    return title;
}

bool WindowHandle::RestoreAndActivate(quint32 handle, int timeoutMs)
{
    return ask(handle, "raise", timeoutMs) == "ok";
}

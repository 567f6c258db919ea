#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// A number that names a window to other processes of the same user, as a
// window handle does: the window answers on a local socket (in the user's own
// runtime folder) with its title, and can be asked to show itself in its
// normal state and come to the front. Nothing else is offered on the socket.
class WindowHandle {
public:
    // Publishes the window under a new non-zero number, withdrawn when the
    // window is destroyed or by Withdraw. 0 when it cannot be published.
    static quint32 Publish(QWidget* window);
    static void Withdraw(QWidget* window);
    // The number a window is published under, 0 when none.
    static quint32 Of(const QWidget* window);

    // The title of the window with that number, at most maxChars long; a null
    // string when no window answers. The event loop runs while waiting, so the
    // window may live in this process too.
    static QString GetWindowText(quint32 handle, int maxChars, int timeoutMs = 3000);
    // Asks that window to show itself normally and come to the front; false when
    // no window answers.
    static bool RestoreAndActivate(quint32 handle, int timeoutMs = 3000);
};

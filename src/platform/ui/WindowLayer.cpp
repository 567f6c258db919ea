/*
 * Holds the process-wide set-up in two steps around the creation of the application object:
 * environment variables before it, one event filter and the helpers after it.
 */
#include "WindowLayer.h"

#include <QApplication>
#include <QPointer>

#include "AltF4Watch.h"
#include "FontMapper.h"
#include "InputState.h"
#include "KeyRouter.h"

namespace {

class LayerFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        // Recorded first, because a true from the key router ends the event's delivery.
        InputState::Record(receiver, e);
        return KeyRouter::Filter(receiver, e);
    }
};

// Owned by the application; the pointer clears itself when the filter is deleted.
QPointer<LayerFilter> g_filter;

}  // namespace

void WindowLayer::PrepareProcess()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
}

void WindowLayer::Install()
{
    if (g_filter || !qApp) return;
    g_filter = new LayerFilter(qApp);
    qApp->installEventFilter(g_filter);
    AltF4Watch::Install();
    FontMapper::InstallSubstitutions();
}

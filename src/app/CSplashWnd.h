#pragma once

#include <QImage>

#include "platform/ui/Window.h"

class QEvent;

// The picture shown while the main window prepares itself. It goes away at
// its first timer tick or at the first key or mouse-button press, which it
// consumes.
class CSplashWnd : public Window {
    Q_OBJECT
public:
    static void EnableSplashScreen(bool bEnable = true);
    // Shows the splash window once, when enabled and none exists.
    static void ShowSplash(QWidget* pParentWnd = nullptr);
    // True when the event hid the splash window and is to be consumed.
    static bool SplashFilterMessage(QEvent* e);
    // Destroys the splash window, if any, and repaints the main window.
    static void HideSplash();
    // The splash window that exists, or null.
    static CSplashWnd* Current() { return c_pSplashWnd; }

    void OnTimer(int nID) override;

protected:
    CSplashWnd();
    ~CSplashWnd() override;
    bool CreateSplash(QWidget* pParentWnd);
    void paintEvent(QPaintEvent* e) override;

    QImage m_bitmap;

    static inline bool c_bShowSplashWnd = false;
    static inline CSplashWnd* c_pSplashWnd = nullptr;
};

/*
 * Puts one frameless picture on the screen during start and removes it by timer or by input.
 * EnableSplashScreen has to come before ShowSplash, because the flag starts as false and
 * ShowSplash then does nothing. c_pSplashWnd is the state they share: ShowSplash sets it, the
 * event filter tests it and HideSplash clears it, so null means there is nothing to hide.
 */
#include "CSplashWnd.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/Globals.h"
#include "platform/ui/WindowMessages.h"

namespace {

// Shown when img/prepare.bmp is missing or unreadable.
QImage fallbackPicture()
{
    QImage image(420, 240, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, QColor(31, 95, 168));
    gradient.setColorAt(1, QColor(8, 58, 122));
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("黑体"));
    font.setPixelSize(40);
    p.setFont(font);
    p.drawText(QRect(0, 50, image.width(), 70), Qt::AlignCenter, Globals::m_strProductName);
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(QRect(0, 140, image.width(), 40), Qt::AlignCenter,
               QStringLiteral("正在准备，请稍候……"));
    return image;
}

}  // namespace

CSplashWnd::CSplashWnd() = default;

CSplashWnd::~CSplashWnd()
{
    // Clears the pointer only while it still names this window: HideSplash destroys later, and a
    // new splash window may exist by then. ShowSplash relies on this line when it deletes a window
    // that CreateSplash gave up on.
    if (c_pSplashWnd == this) c_pSplashWnd = nullptr;
}

void CSplashWnd::EnableSplashScreen(bool bEnable)
{
    c_bShowSplashWnd = bEnable;
}

void CSplashWnd::ShowSplash(QWidget* pParentWnd)
{
    if (!c_bShowSplashWnd || c_pSplashWnd) return;
    c_pSplashWnd = new CSplashWnd;
    if (!c_pSplashWnd->CreateSplash(pParentWnd)) {
        delete c_pSplashWnd;
        return;
    }
    // Paints at once instead of waiting for the event loop, which may not run during the
    // preparation.
    c_pSplashWnd->repaint();
}

bool CSplashWnd::CreateSplash(QWidget* pParentWnd)
{
    m_bitmap = Globals::LoadPictureFile(Globals::DataPath(QStringLiteral("img/prepare.bmp")));
    if (m_bitmap.isNull()) m_bitmap = fallbackPicture();
    setParent(pParentWnd, Qt::SplashScreen | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(m_bitmap.size());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    SetTimer(IDT_SPLASH, 750);
    return true;
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_bitmap);
}

void CSplashWnd::OnTimer(int)
{
    HideSplash();
}

bool CSplashWnd::SplashFilterMessage(QEvent* e)
{
    if (!c_pSplashWnd) return false;
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        break;
    default:
        return false;
    }
    HideSplash();
    return true;
}

void CSplashWnd::HideSplash()
{
    CSplashWnd* splash = c_pSplashWnd;
    if (!splash) return;
    // Cleared before the window is touched, so that a nested or second call finds nothing to hide.
    c_pSplashWnd = nullptr;
    splash->KillTimer(IDT_SPLASH);
    splash->hide();
    // It may be hiding from inside its own timer tick.
    splash->deleteLater();
    if (CQuillonApp* app = CQuillonApp::Current())
        if (app->m_pMainWnd) app->m_pMainWnd->update();
}

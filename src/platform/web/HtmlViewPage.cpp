/*
 * Gives each page a script that runs ahead of its own, and puts its navigations to the same test
 * LocalFileGuard applies to requests.
 */
#include "HtmlViewPage.h"

#include <QFile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "LocalFileGuard.h"

namespace {
bool g_countGuardVisits = false;
}

void HtmlViewPage::countGuardVisits()
{
    g_countGuardVisits = true;
}

HtmlViewPage::HtmlViewPage(QObject* parent) : QWebEnginePage(parent)
{
    // In the page's own world, before any of its scripts, in every frame.
    QWebEngineScript noRtc;
    noRtc.setName(QStringLiteral("quillon-no-rtc"));
    noRtc.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noRtc.setWorldId(QWebEngineScript::MainWorld);
    noRtc.setRunsOnSubFrames(true);
    // Read once, when the first page is made, and kept for later ones.
    static const QString source = [] {
        QFile file(QStringLiteral(":/quillon/nortc.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    // The counter is declared first, so it exists before the source runs; pages made before the
    // flag was set keep their script without it.
    noRtc.setSourceCode(
        g_countGuardVisits ? QStringLiteral("var quillonGuardVisits = 0;\n") + source : source);
    scripts().insert(noRtc);
}

bool HtmlViewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(type);
    Q_UNUSED(isMainFrame);
    // Frames and every navigation type get the same answer.
    return LocalFileGuard::allows(url);
}

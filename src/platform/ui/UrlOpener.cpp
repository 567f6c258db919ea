#include "UrlOpener.h"

#include <unistd.h>
#include <QProcess>
#include <QTimer>
#include <memory>
#include <optional>
#include <utility>

namespace {

UrlOpener::Opener g_opener;
std::optional<QProcessEnvironment> g_found;

}  // namespace

void UrlOpener::KeepEnvironment()
{
    if (!g_found) g_found = QProcessEnvironment::systemEnvironment();
}

bool UrlOpener::IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void UrlOpener::open(const QUrl& url, Done done)
{
    const auto answer = [&done](bool opened) {
        if (done) done(opened);
    };
    if (!IsWebAddress(url)) return answer(false);
    if (g_opener) return answer(g_opener(url));

    // Without a parent: a browser still running when the program ends is not
    // ended with it (a QProcess ends its process when it goes). It goes once
    // its process has ended, whether or not its start was told before.
    auto* browser = new QProcess;
    browser->setProgram(QStringLiteral("xdg-open"));
    browser->setArguments({url.toString(QUrl::FullyEncoded)});
    browser->setProcessEnvironment(g_found.value_or(QProcessEnvironment::systemEnvironment()));
    browser->setStandardInputFile(QProcess::nullDevice());
    browser->setProcessChannelMode(QProcess::ForwardedChannels);
    // Apart from the program's terminal and its signals, as a detached start.
    browser->setChildProcessModifier([] { setsid(); });
    const auto told = std::make_shared<bool>(false);
    const auto tell = [told, done = std::move(done)](bool opened) {
        if (!std::exchange(*told, true) && done) done(opened);
    };
    auto* running = new QTimer(browser);
    running->setSingleShot(true);
    running->setTimerType(Qt::PreciseTimer);  // never before the stated time
    running->setInterval(kOpenedAfterMs);
    QObject::connect(browser, &QProcess::started, running, qOverload<>(&QTimer::start));
    QObject::connect(running, &QTimer::timeout, browser, [tell] { tell(true); });
    QObject::connect(browser, &QProcess::errorOccurred, browser,
                     [browser, tell](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         tell(false);
                         browser->deleteLater();
                     });
    QObject::connect(browser, &QProcess::finished, browser,
                     [browser, tell](int code, QProcess::ExitStatus status) {
                         tell(status == QProcess::NormalExit && code == 0);
                         browser->deleteLater();
                     });
    browser->start();
}

void UrlOpener::setOpener(Opener opener)
{
    g_opener = std::move(opener);
}

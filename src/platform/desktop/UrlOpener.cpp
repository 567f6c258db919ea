#include "UrlOpener.h"

#include <unistd.h>
#include <QProcess>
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
    // its process has ended and its end was told. Only its exit status says
    // how the start went: a loaded machine can take many seconds to find
    // that no browser is set up.
    auto* browser = new QProcess;
    browser->setProgram(QStringLiteral("xdg-open"));
    browser->setArguments({url.toString(QUrl::FullyEncoded)});
    browser->setProcessEnvironment(g_found.value_or(QProcessEnvironment::systemEnvironment()));
    browser->setStandardInputFile(QProcess::nullDevice());
    browser->setProcessChannelMode(QProcess::ForwardedChannels);
    // Apart from the program's terminal and its signals, as a detached start.
    browser->setChildProcessModifier([] { setsid(); });
    QObject::connect(browser, &QProcess::errorOccurred, browser,
                     [browser, done](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         if (done) done(false);
                         browser->deleteLater();
                     });
    QObject::connect(browser, &QProcess::finished, browser,
                     [browser, done](int code, QProcess::ExitStatus status) {
                         if (done) done(status == QProcess::NormalExit && code == 0);
                         browser->deleteLater();
                     });
    browser->start();
}

void UrlOpener::setOpener(Opener opener)
{
    g_opener = std::move(opener);
}

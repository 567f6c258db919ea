#include "UrlOpener.h"

#include <unistd.h>
#include <QProcess>
#include <optional>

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
    const auto tell = [&done](bool opened) {
        if (done) done(opened);
    };
    if (!IsWebAddress(url)) return tell(false);
    if (g_opener) return tell(g_opener(url));

    // Without a parent: a browser still running when the program ends is not
    // ended with it (a QProcess ends its process when it goes). It goes once
    // its process has ended.
    auto* browser = new QProcess;
    browser->setProgram(QStringLiteral("xdg-open"));
    browser->setArguments({url.toString(QUrl::FullyEncoded)});
    browser->setProcessEnvironment(g_found.value_or(QProcessEnvironment::systemEnvironment()));
    browser->setStandardInputFile(QProcess::nullDevice());
    browser->setProcessChannelMode(QProcess::ForwardedChannels);
    // Apart from the program's terminal and its signals, as a detached start.
    browser->setChildProcessModifier([] { setsid(); });
    const auto end = [browser, done = std::move(done)](bool opened) {
        browser->deleteLater();
        if (done) done(opened);
    };
    QObject::connect(browser, &QProcess::errorOccurred, browser,
                     [end](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) end(false);
                     });
    QObject::connect(browser, &QProcess::finished, browser,
                     [end](int code, QProcess::ExitStatus status) {
                         end(status == QProcess::NormalExit && code == 0);
                     });
    browser->start();
}

void UrlOpener::setOpener(Opener opener)
{
    g_opener = std::move(opener);
}

#include "UrlOpener.h"

#include "PageFonts.h"

namespace {
UrlOpener::Opener g_opener;
}  // namespace

bool UrlOpener::open(const QUrl& url)
{
    return g_opener ? g_opener(url) : PageFonts::OpenInBrowser(url);
}

void UrlOpener::setOpener(Opener opener)
{
    g_opener = std::move(opener);
}

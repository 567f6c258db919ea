#include "PageFonts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "platform/base/AppPaths.h"
#include "platform/base/TextFile.h"
#include "platform/ui/FontMapper.h"

namespace {

constexpr char kVariable[] = "FONTCONFIG_FILE";

// The configuration fontconfig would read without us (a relative name is looked
// up as fontconfig looks up its own), then the aliases. An include that cannot
// be read fails the whole file, and fontconfig then falls back as it would
// have without it.
QByteArray configuration(const QString& base)
{
    QString xml = QStringLiteral(
                      "<?xml version=\"1.0\"?>\n"
                      "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                      "<fontconfig>\n"
                      "  <include>%1</include>\n")
                      .arg(base.toHtmlEscaped());
    for (const QString& face : FontMapper::Faces()) {
        // First in the list and strongly bound: the engine takes a face only
        // when the family it asked for comes out first.
        xml += QStringLiteral(
                   "  <match target=\"pattern\">\n"
                   "    <test name=\"family\"><string>%1</string></test>\n"
                   "    <edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
                   "<string>%2</string></edit>\n"
                   "  </match>\n")
                   .arg(face.toHtmlEscaped(), FontMapper::Family(face).toHtmlEscaped());
    }
    xml += QStringLiteral("</fontconfig>\n");
    return xml.toUtf8();
}

}  // namespace

bool PageFonts::Install()
{
    static bool installed = false;
    if (installed) return true;
    const bool wasSet = qEnvironmentVariableIsSet(kVariable);
    const QByteArray was = qgetenv(kVariable);
    const QByteArray text =
        configuration(wasSet ? QFile::decodeName(was) : QStringLiteral("fonts.conf"));

    // The runtime folder is the user's alone; the name follows the content, so
    // programs started side by side share a file only when it is the same.
    const QString folder = AppPaths::runtimeFolder();
    if (folder.isEmpty()) return false;
    const QString path = QDir(folder).filePath(
        QStringLiteral("quillon-fonts-%1.conf")
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(16))));
    QFile present(path);
    if ((!present.open(QIODevice::ReadOnly) || present.readAll() != text) &&
        !TextFile::writeAtomic(path, text, nullptr, TextFile::NotSynced))
        return false;
    installed = true;
    qputenv(kVariable, QFile::encodeName(path));
    return true;
}

#include "LocalTextDocument.h"

#include <QDir>
#include <QImage>

#include "platform/base/RegularFile.h"

LocalTextDocument::LocalTextDocument(QObject* parent) : QTextDocument(parent) {}

void LocalTextDocument::SetFolder(const QString& folder)
{
    setBaseUrl(QUrl::fromLocalFile(QDir(folder).absolutePath() + u'/'));
}

QVariant LocalTextDocument::loadResource(int type, const QUrl& name)
{
    // The name comes resolved against the base URL.
    QByteArray bytes;
    if (name.isLocalFile()) RegularFile::read(name.toLocalFile(), bytes);
    QVariant value;
    if (type == ImageResource) {
        QImage image = QImage::fromData(bytes);
        // Never an empty answer: the text view would then look for the
        // picture on its own.
        if (image.isNull()) {
            image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        }
        value = image;
    } else {
        value = bytes;
    }
    // Asked again at every layout and paint: read once.
    addResource(type, name, value);
    return value;
}

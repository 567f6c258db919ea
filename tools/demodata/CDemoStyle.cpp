/*
 * Gives the demo pictures one font, fitted text, bevelled boxes and encoded output. The font
 * family sits in a function-local static that Init fills and the drawing code only reads, so Init
 * must succeed before text is drawn or worker threads start. Text asks FitSize for a size and Font
 * for the matching font, so measuring and drawing use the same settings.
 */
#include "demodata/CDemoStyle.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageWriter>
#include <QPainter>

namespace {

QString& family()
{
    static QString f;
    return f;
}

QByteArray encode(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

}  // namespace

bool CDemoStyle::Init(QString* pError)
{
    // Later calls return at once; after a failure the family is still empty, so the next call
    // tries again.
    if (!family().isEmpty()) return true;
    const QString path = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families =
        id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    // The font file holds several regional families. The last one listed with this mark wins, and
    // without a match the first family is taken.
    for (const QString& f : families)
        if (f.contains(QLatin1String("CJK SC"))) family() = f;
    if (family().isEmpty() && !families.isEmpty()) family() = families.first();
    if (family().isEmpty() && pError)
        *pError = path + QStringLiteral(" cannot be loaded (package fonts-noto-cjk)");
    return !family().isEmpty();
}

QFont CDemoStyle::Font(int pixelSize, bool bold)
{
    QFont font(family());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // Hinting would follow the machine's font settings; without it the glyphs
    // depend only on the font file.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Without merging, a missing glyph is not borrowed from some other installed font.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    return font;
}

QImage CDemoStyle::Canvas(int width, int height, QColor fill)
{
    // A width or height of 0 or less becomes 1, since a painter cannot work on an empty image.
    QImage image(qMax(width, 1), qMax(height, 1), QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

int CDemoStyle::FitSize(const QRect& r, const QString& text, int pixelSize, int flags, bool bold)
{
    for (int size = pixelSize; size >= 8; --size) {
        const QFontMetrics fm(Font(size, bold));
        const QRect need = fm.boundingRect(r, flags, text);
        // The height may run over by 2 pixels: a box 20 high takes text of 22 but not of 23.
        if (need.width() <= r.width() && need.height() <= r.height() + 2) return size;
    }
    return 0;
}

void CDemoStyle::Text(QPainter& p, const QRect& r, const QString& text, int pixelSize, int flags,
                      QColor color, bool bold)
{
    if (text.isEmpty()) return;
    // FitSize's 0 turns into 8 here, so text that does not fit is still drawn.
    const int size = qMax(FitSize(r, text, pixelSize, flags, bold), 8);
    p.setFont(Font(size, bold));
    p.setPen(color);
    p.drawText(r, flags, text);
}

void CDemoStyle::Raised(QPainter& p, const QRect& r, QColor face)
{
    p.fillRect(r, face);
    // Light edges at the top and left make the box stand out. The dark lines come second and so
    // own the two shared corners.
    p.setPen(Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(Shadow());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void CDemoStyle::Sunken(QPainter& p, const QRect& r, QColor face)
{
    p.fillRect(r, face);
    p.setPen(Shadow());
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(Qt::white);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

QByteArray CDemoStyle::Jpeg(const QImage& image, int quality)
{
    return encode(image, "jpg", quality);
}

QByteArray CDemoStyle::Bitmap(const QImage& image)
{
    return encode(image.convertToFormat(QImage::Format_RGB888), "bmp", -1);
}

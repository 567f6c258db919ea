#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

// Fonts, colours and the small drawing steps every demo picture shares. The
// font is loaded from a fixed file, so that pictures come out the same on
// every run and machine with the same packages.
class CDemoStyle {
public:
    // Loads the fixed font; false (with a reason) when it is missing.
    static bool Init(QString* pError = nullptr);
    static QFont Font(int pixelSize, bool bold = false);

    static constexpr QRgb kKey = 0xFFFFEEFF;  // transparent in button pictures
    static QColor Face() { return QColor(0xEC, 0xE9, 0xD8); }
    static QColor Menu() { return QColor(0xF9, 0xF8, 0xF7); }
    static QColor Highlight() { return QColor(0xC1, 0xD2, 0xEE); }
    static QColor HighlightBorder() { return QColor(0x31, 0x6A, 0xC5); }
    static QColor Caption() { return QColor(0x0A, 0x24, 0x6A); }
    static QColor Shadow() { return QColor(0x80, 0x80, 0x80); }

    static QImage Canvas(int width, int height, QColor fill);
    // Text fitted into the rectangle: the size shrinks until it fits, down to 8 pixels.
    // FitSize is the size it is drawn at, 0 when it does not fit even then.
    static int FitSize(const QRect& r, const QString& text, int pixelSize, int flags = 0x0084,
                       bool bold = false);
    static void Text(QPainter& p, const QRect& r, const QString& text, int pixelSize,
                     int flags = 0x0084 /* centred */, QColor color = Qt::black, bool bold = false);
    static void Raised(QPainter& p, const QRect& r, QColor face);
    static void Sunken(QPainter& p, const QRect& r, QColor face);

    // Encoded picture files. Pictures with key-coloured pixels are stored as
    // bitmaps: a JPEG would blur the key colour next to the caption, and the
    // picture loader takes either format whatever the entry's name.
    static QByteArray Jpeg(const QImage& image, int quality = 88);
    static QByteArray Bitmap(const QImage& image);
};

/*
 * Encodes a one-colour image in memory; a format Qt cannot write leaves the bytes empty.
 */
#include "TestCourse.h"

#include <QBuffer>
#include <QImage>

QByteArray TestCourse::Picture(const char* format, int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

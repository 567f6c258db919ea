/*
 * Looks a face up in one fixed table and builds fonts from the family found there, with the style
 * hint as a fallback when that family is missing. A face outside the table passes through
 * unchanged and gets no hint. InstallSubstitutions hands the same table to Qt, for faces named
 * without going through Font.
 */
#include "FontMapper.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QList>

namespace {

struct Mapping {
    const char16_t* face;
    const char* family;
    QFont::StyleHint hint;
};

const Mapping kMappings[] = {
    {u"宋体", "Noto Serif CJK SC", QFont::Serif},
    {u"SimSun", "Noto Serif CJK SC", QFont::Serif},
    {u"黑体", "Noto Sans CJK SC", QFont::SansSerif},
    {u"SimHei", "Noto Sans CJK SC", QFont::SansSerif},
    {u"Microsoft Sans Serif", "Noto Sans CJK SC", QFont::SansSerif},
    {u"MS Sans Serif", "Noto Sans CJK SC", QFont::SansSerif},
    {u"System", "Noto Sans CJK SC", QFont::SansSerif},
};

const Mapping* find(const QString& face)
{
    for (const Mapping& m : kMappings) {
        if (face.compare(QString::fromUtf16(m.face), Qt::CaseInsensitive) == 0) return &m;
    }
    return nullptr;
}

}  // namespace

QString FontMapper::Family(const QString& face)
{
    const Mapping* m = find(face);
    return m ? QString::fromLatin1(m->family) : face;
}

QStringList FontMapper::Faces()
{
    QStringList faces;
    for (const Mapping& m : kMappings) faces << QString::fromUtf16(m.face);
    return faces;
}

QFont FontMapper::Font(const QString& face, int pixelHeight, int weight)
{
    QFont font(Family(face));
    if (const Mapping* m = find(face)) font.setStyleHint(m->hint);
    // A negative height counts by its size, and 0 becomes 1, since Qt refuses a pixel size that is
    // not positive.
    font.setPixelSize(qMax(1, qAbs(pixelHeight)));
    // Qt takes weights from 1 to 1000; 0 or less means normal here.
    font.setWeight(weight > 0 ? QFont::Weight(qMin(weight, 1000)) : QFont::Normal);
    return font;
}

QFont FontMapper::FontFromPoints(const QString& face, int points, int weight)
{
    // Adding 36, half of 72, rounds to the nearest pixel: 11 points give 1092 / 72 = 15.
    return Font(face, (points * 96 + 36) / 72, weight);
}

void FontMapper::InstallSubstitutions()
{
    for (const Mapping& m : kMappings) {
        const QString face = QString::fromUtf16(m.face);
        // A face that is really installed keeps its own glyphs.
        if (!QFontDatabase::hasFamily(face))
            QFont::insertSubstitution(face, QString::fromLatin1(m.family));
    }
}

bool FontMapper::CanDraw(const QString& text)
{
    const QFontMetrics metrics(Font(QStringLiteral("宋体"), 12));
    // Goes by code points, so a character outside the basic plane is tested whole and not as two
    // surrogates.
    for (const uint c : text.toUcs4())
        if (!metrics.inFontUcs4(c)) return false;
    return true;
}

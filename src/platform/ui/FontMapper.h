#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Maps the font faces that the course data and the windows name to installed
// families: "宋体" to a CJK serif, "黑体", "Microsoft Sans Serif" and "System"
// to a CJK sans. Sizes are pixels, since one logical pixel is one device pixel.
class FontMapper {
public:
    // The installed family for a face; a face without a mapping is returned
    // as it is.
    static QString Family(const QString& face);
    // The faces that have a mapping.
    static QStringList Faces();
    // A font of the face, pixelHeight pixels high (the em height), with the
    // weight on the 100 to 900 scale (300 light, 400 normal, 700 bold).
    static QFont Font(const QString& face, int pixelHeight, int weight = 400);
    // The same from a size in points, at 96 pixels per inch.
    static QFont FontFromPoints(const QString& face, int points, int weight = 400);
    // Lets Qt resolve the mapped faces wherever a widget or a rich text names
    // them.
    static void InstallSubstitutions();
    // Whether the installed fonts can draw every character of the text (any
    // family, as Qt falls back from one to the next).
    static bool CanDraw(const QString& text);
};

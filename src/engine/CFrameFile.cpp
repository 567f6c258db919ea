/*
 * Reads a question's frame descriptions from INI text and appends one CFrameInfo per frame to the
 * manager. ReadFrames walks the numbered keys of the section, cuts each text value to a byte limit
 * and hands the hint's rectangle and lines to the small parsers. The focus text is only stored
 * there; ParseFocus turns such a text into figures on a dialog. Malformed pieces are skipped or
 * keep their defaults and raise no error.
 */
#include "CFrameFile.h"

#include <memory>

#include "data/CDBImage.h"
#include "engine/CBkDialog.h"
#include "engine/CFigure.h"
#include "engine/CFrameInfo.h"
#include "engine/CFrameMgr.h"
#include "engine/CHelpLine.h"
#include "platform/base/Gbk.h"
#include "platform/base/IniFile.h"
#include "platform/base/TextFile.h"

namespace {

const QString kSection = QStringLiteral("Course");

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// A scanf "%d": blanks, an optional sign, then at least one digit.
bool scanInt(QStringView text, qsizetype& pos, int& value)
{
    // Works on a copy of the position: on failure pos and value stay as they were.
    qsizetype i = pos;
    while (i < text.size() && isBlank(text[i])) ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    const qsizetype digits = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    if (i == digits) return false;
    value = IniFile::atoi(text.mid(start, i - start));
    pos = i;
    return true;
}

bool scanChar(QStringView text, qsizetype& pos, QChar c)
{
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// The figure between "<" and ">", or none when it is malformed.
std::unique_ptr<CFigure> parseFigure(QStringView text)
{
    ColorRef color = 0;
    if (!CFrameFile::ParseColor(text, color)) return nullptr;
    // The count and the coordinates follow the colour's closing bracket.
    // "(255,0,0),4,10,20,110,60" gives a red rectangle with left 10, top 20, right 110 and bottom
    // 60.
    const qsizetype comma = text.indexOf(u',', text.indexOf(u')') + 1);
    if (comma < 0) return nullptr;
    const QList<QStringView> parts = text.mid(comma + 1).split(u',');
    const int count = IniFile::atoi(parts.first());
    QList<int> values;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        qsizetype pos = 0;
        int v = 0;
        // The first part that is not a number ends the list; the numbers before it still count.
        if (!scanInt(parts[i], pos, v)) break;
        values.append(v);
    }

    if (count == 4) {
        if (values.size() < 4) return nullptr;
        auto figure = std::make_unique<CFigure>(values[0], values[1], values[2], values[3], color);
        return figure;
    }
    // The count is of coordinates, not of points: 6 means three points. If only five numbers
    // follow, two points are left and the odd number is dropped. A count of 4 never gets here, as
    // it means a rectangle.
    const int points = qMin<qsizetype>(count / 2, values.size() / 2);
    if (points < 1) return nullptr;
    auto pts = std::make_unique<QPoint[]>(points);
    for (int i = 0; i < points; ++i) pts[i] = QPoint(values[2 * i], values[2 * i + 1]);
    return std::make_unique<CFigure>(std::move(pts), points, color);
}

}  // namespace

QString CFrameFile::CutValue(const QString& value)
{
    // The first test spares short values the encoding by reckoning 4 bytes for each UTF-16 unit.
    if (value.size() * 4 <= kMaxValue || Gbk::encode(value).size() <= kMaxValue) return value;
    qsizetype bytes = 0, end = 0;
    while (end < value.size()) {
        // A surrogate pair is measured and kept as one character. A character that would cross the
        // limit is dropped whole, so the cut never splits one.
        const qsizetype step = value[end].isHighSurrogate() && end + 1 < value.size() ? 2 : 1;
        bytes += Gbk::encode(QStringView(value).mid(end, step)).size();
        if (bytes > kMaxValue) break;
        end += step;
    }
    return value.left(end);
}

bool CFrameFile::ParseColor(QStringView text, ColorRef& color)
{
    qsizetype pos = 0;
    int r = 0, g = 0, b = 0;
    // Blanks may stand before a number but not before a comma: "( 255, 0,0)" is read, "(255 ,0,0)"
    // is not. The closing bracket is not checked here. On failure color keeps its value.
    if (!scanChar(text, pos, u'(') || !scanInt(text, pos, r) || !scanChar(text, pos, u',') ||
        !scanInt(text, pos, g) || !scanChar(text, pos, u',') || !scanInt(text, pos, b))
        return false;
    color = MakeColorRef(r, g, b);
    return true;
}

void CFrameFile::ParseHintRect(QStringView text, CHelpInfo& info)
{
    int* fields[] = {&info.m_nX, &info.m_nY, &info.m_nWidth, &info.m_nHeight};
    qsizetype pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && !scanChar(text, pos, u',')) return;
        // Fields are written as they are read, so "10,20,x" sets the position and leaves the width
        // and height as they were.
        if (!scanInt(text, pos, *fields[i])) return;
    }
}

bool CFrameFile::ParseHintLine(QStringView text, ColorRef& color, QString& strText)
{
    ColorRef c = 0;
    if (!ParseColor(text, c)) return false;
    const qsizetype close = text.indexOf(u')');
    if (close < 0) return false;
    const qsizetype comma = text.indexOf(u',', close + 1);
    if (comma < 0) return false;
    color = c;
    // Everything after the first comma behind the bracket is text, further commas and blanks
    // included: "(0,0,255),Press OK, then wait" gives "Press OK, then wait". Both results are
    // written only once the whole line has passed.
    strText = text.mid(comma + 1).toString();
    return true;
}

void CFrameFile::ParseFocus(QStringView text, CBkDialog* pDialog)
{
    qsizetype open = text.indexOf(u'<');
    while (open >= 0) {
        const qsizetype close = text.indexOf(u'>', open + 1);
        // An unclosed "<" ends the reading, but the figures already appended stay. A malformed
        // figure between brackets is left out and the next one is still read.
        if (close < 0) return;
        if (std::unique_ptr<CFigure> figure = parseFigure(text.mid(open + 1, close - open - 1)))
            pDialog->m_arrFigures.append(figure.release());  // the run owns it
        open = text.indexOf(u'<', close + 1);
    }
}

void CFrameFile::ReadFrames(CFrameMgr& mgr, const QByteArray& bytes)
{
    const IniFile ini(bytes);
    const auto value = [&](const QString& key) { return CutValue(ini.value(kSection, key)); };
    // Every hint line needs a line of its own, which bounds any count.
    qsizetype lines = 0;
    TextFile::forEachLine(bytes, [&lines](QByteArrayView) { ++lines; });
    const int maxLines = int(qMin<qsizetype>(lines, INT_MAX));

    // The count starts again but the list is only appended to, so the two agree only if
    // m_arrFrames is empty on entry.
    mgr.m_nFrameCount = 0;
    for (int n = 1; n <= kMaxFrames; ++n) {
        const QString background = QStringLiteral("%1\\%2")
                                       .arg(mgr.m_nNumber)
                                       .arg(value(QStringLiteral("backG_%1").arg(n)));
        // The first number whose picture cannot be had ends the question, even if higher numbers
        // have keys. With m_nNumber 12 and "a.jpg" as the value, the picture asked for is
        // "12\a.jpg".
        if (mgr.GetImage(background).isNull()) break;
        ++mgr.m_nFrameCount;

        auto* info = new CFrameInfo;
        info->m_nIndex = n;
        info->m_strBackground = background;
        info->m_strFocus = value(QStringLiteral("focus_%1").arg(n));
        ParseHintRect(value(QStringLiteral("TISHI_%1").arg(n)), info->m_helpInfo);
        // A missing count means no lines. A count of 1000000 in a file of 40 lines makes the loop
        // below run 40 times.
        const int count =
            qMin(ini.intValue(kSection, QStringLiteral("TISHI_%1_LC").arg(n), 0), maxLines);
        for (int m = 1; m <= count; ++m) {
            const QString key = QStringLiteral("TISHI_%1_LINE_%2").arg(n).arg(m);
            ColorRef color = 0;
            QString text;
            if (!ini.contains(kSection, key) || !ParseHintLine(value(key), color, text)) continue;
            auto* line = new CHelpLine;
            line->m_crColor = color;
            line->m_strText = text;
            info->m_helpInfo.m_arrLines.append(line);
        }
        mgr.m_arrFrames.append(info);
    }
}

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "platform/base/ColorRef.h"

class CBkDialog;
class CFrameMgr;
class CHelpInfo;

// A question's frame file: INI text in GBK, section "Course", with per frame n
// "backG_n" (picture name in the pack), "focus_n" (outline figures),
// "TISHI_n" (hint window x,y,width,height), "TISHI_n_LC" (hint line count)
// and "TISHI_n_LINE_m" ("(r,g,b),text"). The file comes from a pack, so every
// value is outside input: a malformed hint line or figure is skipped and
// nothing is read beyond the values present.
class CFrameFile {
public:
    CFrameFile() = delete;

    static constexpr int kMaxFrames = 30;
    static constexpr int kMaxValue = 1022;  // bytes of a value that count

    // Reads the frame descriptions of the running script from the frame
    // file's bytes: frames from 1 on, while the script's store has the
    // picture a frame names, at most 30. Sets m_nFrameCount and m_arrFrames.
    static void ReadFrames(CFrameMgr& mgr, const QByteArray& bytes);

    // "(r,g,b)" at the start of a text, each component cut to 8 bits.
    static bool ParseColor(QStringView text, ColorRef& color);
    // Up to four integers "x,y,width,height", read from the left as far as
    // they parse; the others are left as they are.
    static void ParseHintRect(QStringView text, CHelpInfo& info);
    // A hint line: its colour, then the text after the first comma that
    // follows the first ")". False when the colour or that comma is missing.
    static bool ParseHintLine(QStringView text, ColorRef& color, QString& strText);
    // Appends the figures of a focus outline text, "<(r,g,b),k,v1,...,vk>"
    // each, to the dialog's figures: k 4 is a rectangle (left, top, right,
    // bottom), any other k a polyline of k/2 points. A figure is capped by the
    // values it has; one without enough of them is skipped.
    static void ParseFocus(QStringView text, CBkDialog* pDialog);

    // A value as it is read: cut to its first kMaxValue bytes of GBK.
    static QString CutValue(const QString& value);
};

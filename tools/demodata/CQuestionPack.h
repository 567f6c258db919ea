#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include "scripts/CQuestionDesc.h"

// The pack of one demo question: its frame file and one screenshot per frame.
// A described question shows its last step frame + 1 frames, each with one
// hint line per method and the hot regions of its mouse rows as its focus
// outline; other questions show a few frames without hints.
class CQuestionPack {
public:
    static constexpr int kMaxFrames = 30;   // the frame file names no more
    static constexpr int kPlainFrames = 3;  // frames of a question without steps

    struct Frame {
        QString picture;    // entry name, such as 01.jpg
        QString focus;      // focus outline text
        QRect hint;         // hint window, relative to the frame
        QStringList lines;  // hint lines in method order
    };

    // desc may be null (no description yet); title and requirement go on the slide.
    CQuestionPack(int number, const CQuestionDesc* desc, const QString& title,
                  const QString& requirement);

    // The whole pack file; empty when it cannot be made.
    QByteArray Build();
    const QList<Frame>& Frames() const { return m_frames; }
    // The frame file as the pack holds it (GBK, LF line ends).
    QByteArray FrameFile() const;

private:
    QByteArray Screenshot(int frame, const QList<CQuestionDesc::Row>& rows);

    int m_number;
    const CQuestionDesc* m_desc;
    QString m_title;
    QString m_requirement;
    QList<Frame> m_frames;
};

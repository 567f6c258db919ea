#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class CKM;
class CTM;
class TempAppFolder;

// A question to play in tests: its pack written by the pack writer into an app
// folder, and the subject and question records the course file would give.
class TestQuestion {
public:
    // A frame file of frames 1 to n, frame k with hintLines[k - 1] hint lines
    // "(255,0,0),method k.m" and picture "0k.jpg".
    static QByteArray FrameFile(const QList<int>& hintLines);
    // Picture names of the frames of FrameFile: "01.jpg", "02.jpg", ...
    static QStringList Pictures(int frames);
    // dat/tmdb/<number>.dat with the frame file "course.ini" (none when empty)
    // and a picture of the given size for each name, in that order.
    static bool WritePack(const TempAppFolder& app, int nNumber, const QByteArray& frameFile,
                          const QStringList& pictures, QSize size = QSize(800, 600));
    // The same into the app folder at appDir.
    static bool WritePack(const QString& appDir, int nNumber, const QByteArray& frameFile,
                          const QStringList& pictures, QSize size = QSize(800, 600));

    // A subject, made the current one, whose store holds the finish panel's
    // picture (of the given size; none when empty).
    static CKM* AddSubject(int nID = 9, QSize finish = QSize(240, 60));
    // A question record of the current subject.
    static CTM* AddRecord(int nNumber);
};

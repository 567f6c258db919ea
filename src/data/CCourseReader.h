#pragma once

#include <QByteArray>
#include <QString>

// Reads the course file (GBK text, one record per line, fields "<key:value>"
// anywhere in the line, "<type:" naming the record) into the course model of
// Globals: subjects, chapters, knowledge points, questions, lesson videos and
// test papers, linked by their ids. Lines it cannot use are dropped silently.
class CCourseReader {
public:
    // Appends what the file holds to the model; a file that cannot be read
    // leaves the trace entry "0000.dat 无法打开" and the model as it was.
    static void Load(const QString& strPath);

private:
    void ReadLine(const QByteArray& line);
    void ReadKM(const QByteArray& line, qsizetype nTypeAt);
    void ReadZhangjie(const QByteArray& line);
    void ReadZSD(const QByteArray& line);
    void ReadTM(const QByteArray& line);
    void ReadVideo(const QByteArray& line);
    void ReadTest(const QByteArray& line);

    int m_nSeq = 0;       // running number of tm lines, dropped ones too
    int m_nLastZjid = 1;  // chapter of the last kept question
    int m_nRun = 1;       // next place in that chapter's run
};

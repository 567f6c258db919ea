#pragma once

#include <QString>
#include <QtGlobal>

class CKM;

// The pages of the three study reports of the analysis menu. The time report
// and the activity record read the activity tables of the progress database
// (every value bound; a read that fails shows its error and the page goes on
// with what was read); the progress report reads only the course model in
// memory. Course texts, file names and descriptions are escaped.
//
// Durations come from the database as days with a fraction (the difference of
// julianday() of two local-time texts, which does not care for years or time
// zones) and are shown rounded to the nearest second, as days, hours, minutes
// and seconds, each part only when above 0.
class CStudyReport {
public:
    // How a duration writes its minutes, and whether seconds are shown.
    enum Unit { Fen, Fenzhong };

    // Days with a fraction, rounded to whole seconds.
    static qint64 Seconds(double days);
    // "1天2小时3分4秒" and the like; empty when no part is above 0.
    static QString Duration(qint64 seconds, Unit minutes, bool bSeconds);
    // Lengths of the progress report: hours when above 3600 seconds, then
    // minutes of the rest when that is above 60; empty when neither.
    static QString Length(qint64 seconds);
    // The number in a video's file name: what lies between its first and its
    // last dot.
    static QString VideoNumber(const QString& strFileName);

    // Study time per chapter (videos, practice) and paper; fills the chapters'
    // and papers' spans of Globals::m_pCurrentKM.
    static QString TimeReport();
    // Every session with the video stretches, practice attempts and tests in it.
    static QString ActivityReport();
    // Videos, questions and papers of a subject, by chapter.
    static QString ProgressReport(const CKM* km);
};

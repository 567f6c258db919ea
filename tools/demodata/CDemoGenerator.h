#pragma once

#include <QList>
#include <QString>

// Writes the demo app folder: course file, question packs, common picture
// packs, the empty progress database, settings, the fixed data files of
// resources/ and the lesson videos. What the learner made (oprecord.db, the
// settings once written, generated pages) is left alone.
class CDemoGenerator {
public:
    struct Options {
        QString resources;     // folder copied into the data folder; empty: none
        QList<int> questions;  // empty: 1001 to 1400
        bool videos = true;
        int threads = 4;
    };

    // False, with the reason in error, when something could not be written.
    static bool Generate(const QString& appDir, const Options& options, QString* error);

    static bool WriteCommonPacks(const QString& appDir, QString* error);
    static bool WriteQuestionPack(const QString& appDir, int number, QString* error);
    static bool WriteDatabaseTemplate(const QString& appDir, QString* error);
    static bool WriteSettings(const QString& appDir, QString* error);
    static bool CopyResources(const QString& from, const QString& appDir, QString* error);
    static bool WriteVideos(const QString& appDir, QString* error);
    static bool WriteCourseFile(const QString& appDir, QString* error);
};

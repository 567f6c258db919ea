#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The course file of the demo: one subject, its chapters and knowledge points
// following the groups of questions, a record per question 1001-1400, a few
// fixed test papers of 40 questions and the lesson videos.
class CCourseWriter {
public:
    static constexpr int kFirst = 1001;
    static constexpr int kLast = 1400;
    static constexpr int kPapers = 3;
    static constexpr int kPaperSize = 40;

    struct Chapter {
        int id;
        QString name;
    };
    struct Point {  // a knowledge point: the questions from `first` to the next point's first - 1
        int chapter;
        int id;
        int first;
        QString name;
    };
    struct Video {
        int chapter;
        QString file;  // under dat/video
        int length;    // seconds
        QString desc;
    };

    static const QList<Chapter>& Chapters();
    static const QList<Point>& Points();
    static const QList<Video>& Videos();
    static const Point& PointOf(int number);
    // The requirement text of a question: its topic where the demo has one,
    // else the task of its knowledge point.
    static QString Requirement(int number);
    // The questions of a fixed paper (1 to kPapers), in slot order.
    static QList<int> Paper(int paper);

    // The whole course file, GBK, CR LF line ends.
    static QByteArray Text();
    static QString SubjectName();
};

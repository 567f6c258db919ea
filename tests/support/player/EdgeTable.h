#pragma once

#include <QList>
#include <QMetaType>
#include <QPoint>
#include <QString>
#include <QStringList>

// The edge rows of the play test: a text file per description file in
// tests/scripts/edges, named as the description file, one row a line:
//
//     | 1003 | | left-down 776 12 | 1.2 | left bound of the close box |
//     | 1008 | 1.1 | key Ctrl+F1 | 1.1 | the key row of frame 1 on frame 2 |
//
// question | rows played first, as frame.method | inputs (EdgeInput::Play)
// | the method log after them, then ", frame N", ", menu at X Y" or ", no menu"
// | a name. Blank lines, lines starting with '#', a header row and its rule are
// skipped. docs/SCRIPTS.md tells the format.
class EdgeTable {
public:
    struct Row {
        QString file;  // the edge file's name, e.g. q1001-1008.txt
        int line = 0;
        int question = 0;
        QList<QPair<int, int>> before;  // (frame, method) of the rows played first
        QString input;
        QStringList log;      // "frame.method" entries
        int frame = 0;        // the frame the run ends on; 0: one on per new log entry
        bool menuAt = false;  // the last context menu's corner, frame client pixels
        QPoint menuCorner;
        bool noMenu = false;  // no context menu shown
        QString name;
        QString tag() const;
    };

    // The edge files of the source tree, by path, in name order.
    static QStringList files();
    // The rows of one file; a bad line is reported as "file:line: why" and left out.
    static QList<Row> read(const QString& path, QStringList* errors);
    // One row's line; false, with the reason, when it is not one. Header rows
    // and their rules are no rows either (the reason stays empty).
    static bool parseRow(const QString& line, Row* row, QString* why);
};

Q_DECLARE_METATYPE(EdgeTable::Row)

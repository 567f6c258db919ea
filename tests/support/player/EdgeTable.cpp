/*
 * Reads the edge rows of the play test from text files into Row values. read() takes a file line
 * by line, and parseRow() cuts a line at its bars and checks the cells from left to right, leaving
 * the expected results to expectation(). Bad lines are gathered as messages, so one of them does
 * not hide the rows after it. False with an empty reason means a line to skip without a message.
 */
#include "EdgeTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "AppFixture.h"

namespace {

// "1.2": frame 1, method 2.
bool framePair(const QString& text, QPair<int, int>* out)
{
    // The anchors make the whole text count, so "1.2.3" and "1." are refused.
    static const QRegularExpression pair(QStringLiteral(R"(^(\d+)\.(\d+)$)"));
    const QRegularExpressionMatch m = pair.match(text);
    if (!m.hasMatch()) return false;
    *out = {m.captured(1).toInt(), m.captured(2).toInt()};
    return true;
}

// "1.1 2.2, frame 2, menu at 583 125"
bool expectation(const QString& text, EdgeTable::Row* row, QString* why)
{
    // The part before the first comma is the log and may be empty: ", no menu" expects no log
    // entries.
    const QStringList parts = text.split(u',');
    for (const QString& entry : parts.first().split(u' ', Qt::SkipEmptyParts)) {
        QPair<int, int> p;
        if (!framePair(entry, &p)) {
            *why = QStringLiteral("'%1' is no frame.method").arg(entry);
            return false;
        }
        // Kept as written, so "01.2" stays a different entry from "1.2".
        row->log << entry;
    }
    static const QRegularExpression frame(QStringLiteral(R"(^frame (\d+)$)"));
    static const QRegularExpression menu(QStringLiteral(R"(^menu at (\d+) (\d+)$)"));
    for (int i = 1; i < parts.size(); ++i) {
        const QString part = parts[i].simplified();
        if (const QRegularExpressionMatch m = frame.match(part); m.hasMatch()) {
            row->frame = m.captured(1).toInt();
        } else if (const QRegularExpressionMatch n = menu.match(part); n.hasMatch()) {
            // A flag of its own is needed because 0 0 is a valid corner.
            row->menuAt = true;
            row->menuCorner = {n.captured(1).toInt(), n.captured(2).toInt()};
        } else if (part == QLatin1String("no menu")) {
            row->noMenu = true;
        } else {
            *why = QStringLiteral("'%1': expected frame N, menu at X Y or no menu").arg(part);
            return false;
        }
    }
    return true;
}

}  // namespace

// The row is filled as the cells are read, so after false it may be half filled and must be
// dropped.
bool EdgeTable::parseRow(const QString& line, Row* row, QString* why)
{
    QStringList cells = line.trimmed().split(u'|');
    // The outer bars give an empty cell at each end. "| 1003 | | left-down 776 12 | 1.2 | name |"
    // splits into seven cells and leaves five, with the empty second one kept.
    if (line.trimmed().startsWith(u'|')) cells.removeFirst();
    if (line.trimmed().endsWith(u'|')) cells.removeLast();
    for (QString& c : cells) c = c.trimmed();
    // Cleared before the first return, or read() would report an old reason for a header line.
    why->clear();
    if (cells.isEmpty() || cells.first() == QLatin1String("question") ||
        cells.first().startsWith(u'-'))
        return false;
    if (cells.size() != 5) {
        *why =
            QStringLiteral("a row has the cells | question | before | input | expected | name |");
        return false;
    }
    bool ok = false;
    row->question = cells[0].toInt(&ok);
    if (!ok) {
        *why = QStringLiteral("'%1' is no question number").arg(cells[0]);
        return false;
    }
    for (const QString& entry : cells[1].split(u' ', Qt::SkipEmptyParts)) {
        QPair<int, int> p;
        if (!framePair(entry, &p)) {
            *why = QStringLiteral("'%1' is no frame.method").arg(entry);
            return false;
        }
        row->before << p;
    }
    row->input = cells[2];
    if (row->input.isEmpty()) {
        *why = QStringLiteral("the row has no input");
        return false;
    }
    if (!expectation(cells[3], row, why)) return false;
    row->name = cells[4];
    if (row->name.isEmpty()) {
        *why = QStringLiteral("the row has no name");
        return false;
    }
    return true;
}

QString EdgeTable::Row::tag() const
{
    // The name is put in last, so a percent mark in it cannot be taken for a placeholder.
    return QStringLiteral("%1:%2 %3: %4").arg(file).arg(line).arg(question).arg(name);
}

QStringList EdgeTable::files()
{
    const QDir dir(AppFixture::SourceDir() + QStringLiteral("/tests/scripts/edges"));
    QStringList out;
    for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

QList<EdgeTable::Row> EdgeTable::read(const QString& path, QStringList* errors)
{
    QList<Row> out;
    QFile f(path);
    const QString name = QFileInfo(path).fileName();
    if (!f.open(QIODevice::ReadOnly)) {
        errors->append(name + QStringLiteral(": cannot be read"));
        return out;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also drops the carriage return of Windows line ends, as the file is not opened
        // in text mode.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        // A new row for each line, since parseRow() appends to its lists.
        Row row;
        QString why;
        if (parseRow(line, &row, &why)) {
            row.file = name;
            row.line = i + 1;
            out << row;
        } else if (!why.isEmpty()) {
            errors->append(QStringLiteral("%1:%2: %3").arg(name).arg(i + 1).arg(why));
        }
    }
    return out;
}

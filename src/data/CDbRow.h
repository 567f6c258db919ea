#pragma once

#include <QByteArray>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// One row of a query, as a reader sees it. Column names are compared without
// regard to case. A NULL value reads as 0 or empty; IsNull tells them apart.
// Asking for a column the row does not have is a read error: the value reads
// as NULL, Ok() turns false and the read ends after this row.
class CDbRow {
public:
    explicit CDbRow(const QSqlRecord& record) : m_record(record) {}

    QVariant Value(const QString& column) const;
    bool IsNull(const QString& column) const { return Value(column).isNull(); }
    int Int(const QString& column) const { return Value(column).toInt(); }
    qint64 Int64(const QString& column) const { return Value(column).toLongLong(); }
    QString Text(const QString& column) const { return Value(column).toString(); }
    QByteArray Bytes(const QString& column) const { return Value(column).toByteArray(); }

    // False once a missing column was asked for; a reader applies a row only
    // when it is still good after reading its fields.
    bool Ok() const { return m_strMissing.isEmpty(); }
    // The first missing column asked for, empty when none was.
    const QString& MissingColumn() const { return m_strMissing; }

private:
    QSqlRecord m_record;
    mutable QString m_strMissing;
};

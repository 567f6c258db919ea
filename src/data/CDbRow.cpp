/*
 * Looks up a row's values by column name and remembers the first missing one.
 */
#include "CDbRow.h"

QVariant CDbRow::Value(const QString& column) const
{
    const int index = m_record.indexOf(column);
    if (index < 0) {
        if (m_strMissing.isEmpty()) m_strMissing = column;
        return {};
    }
    return m_record.value(index);
}

/*
 * Splits rows among runs by index modulo the number of parts; a malformed value takes every row.
 */
#include "TestRows.h"

#include <QByteArray>
#include <QtGlobal>

bool TestRows::Mine(int index)
{
    const QByteArray rows = qgetenv("QUILLON_TEST_ROWS");
    const qsizetype slash = rows.indexOf('/');
    bool partOk = false, partsOk = false;
    const int part = rows.left(slash).toInt(&partOk);
    const int parts = rows.mid(slash + 1).toInt(&partsOk);
    if (slash < 0 || !partOk || !partsOk || parts < 1 || part < 1 || part > parts) return true;
    // With "2/3", rows 1, 4 and 7.
    return index % parts == part - 1;
}

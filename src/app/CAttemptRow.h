#pragma once

#include <QString>

class CFrameMgr;

// The activity row (tb_op_tm) of one run of a question that is left: both
// players write it before they delete the run's script, the exercise player
// with an operation id "op<start>", the test host page with one that names
// the test.
class CAttemptRow {
public:
    CAttemptRow() = delete;

    // Writes the row of the script (its end time set) with the given
    // operation id and result: the session's user and session ids, the ids of
    // the script's question record (0 for each without a record or knowledge
    // point), its number, its start and end times and 1 point. Returns the
    // statement with its values, as the trace log shows it.
    static QString Write(const CFrameMgr& script, const QString& strOpID, int nResult);
};

#pragma once

#include <QList>
#include <QString>

class CKM;
class CTM;
class CTest;

// Random test papers. A random paper holds up to 40 questions drawn from the
// whole question bank, questions not yet finished first; the generator files
// `.mnkc.sql` and `.mnkc.txt` of the data folder split the whole bank into
// papers of 40 (as statements for a tb_test table and as course-file test
// lines), every question used once before any is used again. Nothing reads
// either back.
class CRandomPaper {
public:
    static constexpr int kSlots = 40;

    // The pool a paper's questions are drawn from: every question never done or
    // started and not finished; when those are fewer than 40, the finished ones
    // too; when still fewer, the rest.
    static QList<CTM*> Pool(const QList<CTM*>& questions);

    // Why Make made no paper.
    enum class Refusal { None, EmptyBank, NoFreeId };

    // A new random paper of the subject, appended to its papers (which own it):
    // id NextID, up to 40 questions picked uniformly from the pool, one
    // tb_randomtest row per slot when the database is open. Null, and no
    // paper, when there is no question to draw or no id left; pWhy says which.
    static CTest* Make(CKM* km, const QList<CTM*>& questions, Refusal* pWhy = nullptr);

    // The id of the subject's next random paper: the first id above its
    // largest paper id that no test in tb_op_test was recorded under, so
    // that a random paper sat in an earlier run never lends its id again.
    // 0 when no such id is left below the largest an id can be.
    static int NextID(const CKM& km);

    // Rewrites both generator files whole for the subject. A file that cannot
    // be written keeps its old content; false then, and pError gets the path
    // and the reason of the first such file.
    static bool WriteGeneratorFiles(int nKmid, const QList<CTM*>& questions,
                                    QString* pError = nullptr);
};

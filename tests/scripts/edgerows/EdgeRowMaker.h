#pragma once

#include <QPoint>
#include <QStringList>
#include <functional>

#include "EdgeModel.h"

// Writes the edge rows that hold every bound of every region of a described
// question: for each region of a mouse row (and each of its alternatives),
// of a drag's source and drop and of a drawn shape's press and release
// squares, a row one pixel inside each bound that expects the row's step and
// one a pixel outside that expects what the description gives there. The
// point along the bound is the middle where it can be; where a widget covers
// it, an earlier row takes it or the outside does not tell the bound, the
// next point along the bound; a probe with no such point, or off the frame,
// becomes a comment that says why.
class EdgeRowMaker {
public:
    using Desc = CQuestionDesc;
    // Whether a widget covers a point of the frame shown now.
    using Covered = std::function<bool(QPoint)>;

    explicit EdgeRowMaker(const Desc& desc) : m_desc(desc), m_model(desc) {}

    // The rows and comments of frame f, asked while frame f is shown.
    QStringList frameRows(int f, const Covered& covered);

    int rows() const { return m_rows; }
    int skipped() const { return m_skipped; }

private:
    struct Probe {
        QString input;
        EdgeModel::State state;
        bool ok = false;  // the input can be written
    };
    // The input at a point and what it leads to.
    using ProbeAt = std::function<Probe(QPoint)>;

    void region(const Desc::Region& r, int row, const QString& what, const ProbeAt& at,
                const Covered& covered, QStringList* out);
    QString line(const Probe& p, const QString& name) const;
    QString expected(const EdgeModel::State& s) const;
    QString skip(const QString& what, const QString& why);

    const Desc& m_desc;
    EdgeModel m_model;
    // The state after the rows played first, their names and their count.
    EdgeModel::State m_start;
    QString m_before;
    int m_beforeCount = 0;
    bool m_menuRow = false;  // the probed row shows a context menu
    int m_rows = 0;
    int m_skipped = 0;
};

#pragma once

#include <QHash>
#include <QList>
#include <QPoint>
#include <QStringList>

#include "scripts/CQuestionDesc.h"

// What a described question does with the edge rows' inputs, read from its
// description alone: which row of a slot takes a press at a point (rows in
// their order, regions, modifiers, conditions), what a context menu answers,
// what a step records and where it leads, and how a frame hands the presses
// of a click or a double click to its slots. The edge rows written from it
// then hold the program to the description.
class EdgeModel {
public:
    using Desc = CQuestionDesc;

    struct State {
        int frame = 1;
        QStringList log;           // every record, "frame.method"
        QList<QPoint> menus;       // the corners of the context menus shown
        int answer = 0;            // what the next context menu answers
        int stepRow = -1;          // the row of the last step, -1 before any
        QHash<int, QString> text;  // edit texts by widget index, once changed
        QHash<int, int> value;     // selections, ticks, positions, once changed
    };

    explicit EdgeModel(const Desc& desc) : m_desc(desc) {}

    // The rows that lead from frame 1 to frame f, each the first row of its
    // frame and method (as the edge rows name them), rows that record once
    // and lower methods first; false when there is no way.
    bool pathTo(int f, QList<int>* rows) const;
    // A row played as the player plays it: the conditions on other widgets
    // met, then its action (a text typed, an entry chosen, arrow clicks...).
    void playRow(State& s, int row) const;

    // Inputs as the edge rows write them. verb: left-down, left-up,
    // double-click, right-down, right-up (a click of that button, a double
    // click); modifiers: Desc::Modifier bits.
    void mouse(State& s, const QString& verb, QPoint p, int modifiers) const;
    void drag(State& s, QPoint from, QPoint to) const;
    void draw(State& s, QPoint from, QPoint to, bool shift) const;
    // A condition met as the edge rows' inputs meet it (typed, chosen,
    // ticked, scrolled), with the steps that the widget's rows take on the way.
    void meet(State& s, const Desc::Condition& c, int frame) const;

private:
    // What takes a slot of a frame: its rows, nothing (a closer without
    // rows), or a gesture.
    enum class Handler { Rows, Nothing, Drag, Draw };
    Handler handler(int frame, Desc::Slot slot) const;
    bool conditionsHold(const State& s, const Desc::Row& row) const;
    void slot(State& s, int frame, Desc::Slot slot, QPoint p, int modifiers) const;
    void rows(State& s, Desc::Slot slot, QPoint p, int modifiers) const;
    void menu(State& s, int first, QPoint p, int modifiers) const;
    void senderRows(State& s, int widget) const;
    void gestureRows(State& s, Desc::Trigger::Kind kind) const;
    void step(State& s, int row) const;
    bool holds(const Desc::Trigger& t, QPoint p, int modifiers) const;
    bool conditionHolds(const State& s, const Desc::Condition& c, int frame) const;
    QString textOf(const State& s, int widget) const;
    int valueOf(const State& s, int widget) const;

    const Desc& m_desc;
};

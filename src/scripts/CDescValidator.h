#pragma once

#include <QList>
#include <QString>

#include "scripts/CQuestionDesc.h"

// Checks question descriptions for what the parser cannot see: places inside
// the frame, steps and methods without gaps, references that resolve, context
// commands that exist and conditions the start state does not already meet.
class CDescValidator {
public:
    enum class Fault {
        Number,        // question number outside 1001-1400, or described twice
        Outside,       // a region, point or rectangle outside the 800 by 600 frame
        StepGap,       // step frames not 1..N without gaps, rows outside them
        Jump,          // jump or recorded frame that does not exist
        MethodGap,     // methods of a frame not 1..M
        Unresolved,    // a widget, chrome button, builder or getter that resolves to nothing
        Stem,          // a picture stem of the wrong form for its chrome class
        ContextMenu,   // a menu, command or caption missing from the menu table
        InitialState,  // conditions the frame's start state already meets
        Mismatch,      // parts that do not fit together (a trigger on the wrong kind of widget...)
    };

    struct Problem {
        int question = 0;
        QString file;
        int line = 0;
        Fault fault = Fault::Mismatch;
        QString message;
        QString toString() const;
    };

    static QList<Problem> check(const CQuestionDesc& desc);
    // Every description, and no question described twice.
    static QList<Problem> checkAll(const QList<CQuestionDesc>& all);

    // Frames whose methods skip a number on purpose (question, frame).
    static bool allowsMethodGap(int question, int frame);
};

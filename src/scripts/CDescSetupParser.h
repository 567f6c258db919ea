#pragma once

#include "scripts/CDescCursor.h"
#include "scripts/CQuestionDesc.h"

// Reads a set-up line of a frame block into its question: a chrome object
// and what is built, ticked or swapped on it, the buttons that blink, an
// image button, edit box, combo box, check box, radio button or scroll bar,
// a drag or drawing gesture, a slot that closes the frame, a wait for double
// clicks. What does not read throws the cursor's Failure.
class CDescSetupParser {
public:
    // The block of the question's frame `frame` (an index into its frames),
    // at line `line` of its file.
    CDescSetupParser(CQuestionDesc& question, int frame, int line);

    void read(CDescCursor& c);

private:
    CQuestionDesc::Frame& frame() { return m_question.frames[m_frame]; }
    int frameNumber() const { return m_question.frames[m_frame].number; }
    CQuestionDesc::Widget newWidget(CQuestionDesc::WidgetKind kind);
    // The last chrome object of the frame, which a build or picture line is for.
    CQuestionDesc::Widget& lastChrome();
    void addPictures(const CQuestionDesc::ChromeRef& target, const QString& stem);

    CQuestionDesc& m_question;
    int m_frame;
    int m_line;
};

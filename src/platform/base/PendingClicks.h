#pragma once

// Clicks handed to a part that answers them in its own time (a page's
// script, in its own process). One on its way as a message box closes may
// choose another page; what the box's caller does next must see that choice,
// not go on for a page the learner has left.
class PendingClicks {
public:
    // A click has gone out; each is answered once, or given up with its sender.
    static void sent();
    static void answered(int clicks = 1);
    static int count();
    // Runs the event loop until every click sent has been answered. The
    // deadline only ends the wait for a part that never answers; what it
    // left unanswered is forgotten.
    static void settle();
};

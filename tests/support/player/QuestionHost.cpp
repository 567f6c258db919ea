/*
 * Sets up a fixed-size window as popup host and key route, then counts the finish messages it
 * receives, answering 0 to every message.
 */
#include "QuestionHost.h"

#include <QtTest>

#include "platform/ui/ChildPopup.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/WindowMessages.h"

bool QuestionHost::Open()
{
    ChildPopup::SetPopupHost(this);
    KeyRouter::SetRoute(this, KeyRouter::ForwardConsumeEnterEscape);
    resize(1013, 604);
    move(0, 0);
    show();
    return QTest::qWaitForWindowExposed(this);
}

qintptr QuestionHost::OnMessage(int nMsg, qintptr, qintptr)
{
    if (nMsg == WM_QUESTION_FINISHED) ++finished;
    return 0;
}

/*
 * Ignores SIGPIPE process-wide through one sigaction call, discarding the previous disposition.
 */
#include "BrokenPipes.h"

#include <signal.h>

void BrokenPipes::Ignore()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

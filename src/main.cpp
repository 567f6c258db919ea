/*
 * Calls PrepareProcess before the application object exists; Run gives the exit code.
 */
#include "app/CQuillonApp.h"

int main(int argc, char* argv[])
{
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    return app.Run();
}

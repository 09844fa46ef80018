// The app's entry point: hands the application delegate, with every screen
// and service of the app, to the application loop, which serves the main
// run loop for the life of the process.
#include "Src/app/AppStart.h"
#include "platform/uikit/UIApplication.h"

int main(int argc, char** argv) { return uikit::UIApplicationMain(argc, argv, AppStart::createDelegate); }

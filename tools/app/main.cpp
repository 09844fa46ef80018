// The app's entry point: hands the application delegate to the application
// loop, which serves the main run loop for the life of the process.
#include "Src/core/AppDelegate.h"
#include "platform/uikit/UIApplication.h"

int main(int argc, char** argv) { return uikit::UIApplicationMain(argc, argv, AppDelegate::create); }

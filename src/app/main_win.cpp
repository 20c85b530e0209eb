// velmo.exe's entry point (a GUI-subsystem program built with -municode).
#include <windows.h>

#include "app/app.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  velmo::app::app_main();
  return velmo::app::kStartupFailureExit;  // not reached: run never returns
}

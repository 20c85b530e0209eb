#include "app/app.hpp"

int main() {
  velmo::app::app_main();
  return velmo::app::kStartupFailureExit;  // not reached: run never returns
}

// A child process for the crash tests: plans the sync of a plugin folder into trunk and applies
// it, as the command surface does. Prints the number of handled paths, or the error text.
#include <iostream>

#include "wp/workflow.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velmo_wp_sync_driver PLUGIN TRUNK\n";
    return 2;
  }
  const auto plan = velmo::wp::wp_sync_plan(argv[1], argv[2]);
  if (!plan) {
    std::cerr << plan.error() << '\n';
    return 1;
  }
  const auto handled = velmo::wp::wp_sync_apply(argv[1], argv[2], *plan);
  if (!handled) {
    std::cerr << handled.error() << '\n';
    return 1;
  }
  std::cout << handled->size() << '\n';
  return 0;
}

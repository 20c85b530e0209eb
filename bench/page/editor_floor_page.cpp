// Velmo's own shell and start-up serving the editor floor page (ui/floor): the app's page entry
// with the app left out, the code editor set up with the same parts and one heading drawn.
// start_bench.py compares Velmo's start with it, and it with the blank page.
#include "app/app.hpp"
#include "app/build_context.hpp"
#include "shell/assets.hpp"

namespace velmo::app {
// Generated at build time by tools/embed-assets from the floor page's build.
shell::EmbeddedAssets editor_floor_assets();
}  // namespace velmo::app

int main() {
  velmo::app::keep_allocator_arenas_few();  // as app_main does
  velmo::app::exit_101_on_uncaught_exceptions();
  velmo::app::run_with([] {
    auto context = velmo::app::build_context();
    context.assets = velmo::app::editor_floor_assets();
    return context;
  });
}

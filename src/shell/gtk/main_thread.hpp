#pragma once
// Running work on the GTK main thread from any thread.
#include <functional>

namespace velmo::shell::gtk {

// Queues fn on the default main context; it runs on the thread that runs the GTK loop.
void post_to_main(std::function<void()> fn);

}  // namespace velmo::shell::gtk

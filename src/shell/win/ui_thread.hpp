#pragma once
// Running work on the window thread from any thread, through a message-only window.
#include <functional>

namespace velmo::shell::win {

// Creates the message-only window on the calling thread (the one that runs the message loop);
// false when it cannot be created.
bool start_ui_thread_queue();

// Queues fn for the window thread; it runs in a later turn of the message loop.
void post_to_ui(std::function<void()> fn);

}  // namespace velmo::shell::win

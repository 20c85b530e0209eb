#pragma once
// Test hooks of the POSIX child runner: the path for kernels without pidfd_open can be chosen on a
// kernel that has it, and shutdown's refusal of new children undone.
namespace velmo::os::testing {

void set_pidfd_disabled(bool disabled);

// Undoes end_running_children's "closing" state, so one test binary can try it and go on.
void allow_children_again();

}  // namespace velmo::os::testing

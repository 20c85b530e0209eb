#pragma once
// Reading what "svn patch" says it did. It exits with 0 even when it skipped targets or rejected
// hunks, so its output is the only place that tells.
#include <string_view>

namespace velmo::svn::detail {

// True when the output reports anything left undone: a target in conflict (its rejected hunks
// follow it), or any line that is neither a target's status nor a note on a hunk (the skipped
// targets and the summary of conflicts). The test reads the layout of svn's notifications, not
// their words, which svn translates.
bool patch_left_something_undone(std::string_view output);

}  // namespace velmo::svn::detail

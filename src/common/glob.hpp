#pragma once
// The one wildcard match of the back end: the opener's URL scope and the plugin's ".distignore"
// rules both use it.
#include <string_view>

namespace velmo::common {

// '*' stands for any run of characters ('/' included); everything else stands for itself. The
// whole text must match (anchored at both ends).
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace velmo::common

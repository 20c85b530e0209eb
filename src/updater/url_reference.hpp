#pragma once
// URI references resolved as RFC 3986 section 5.2 says (its strict form: a reference with a scheme
// is taken as it is), for the redirects the Windows updater follows itself. Plain text work, the
// same on every platform.
#include <string>
#include <string_view>

namespace velmo::updater {

// The target URI of `reference` (a Location header, say) against the absolute URI `base`.
std::string resolve_reference(std::string_view base, std::string_view reference);

}  // namespace velmo::updater

// What the window decides about outside text: a request path on the app's origin (decoded,
// looked up among the embedded files, typed) and a URL's origin and navigation. Any bytes give
// a decision, never a crash; a URL never counts as the app's origin unless its origin parses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/assets.hpp"
#include "shell/navigation.hpp"
#include "shell/permission_table.hpp"

using namespace velmo::shell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  (void)decode_request_path(text);
  (void)content_type_for(text, text);
  (void)brotli_decompress(text);
  const EmbeddedAssets none{};
  if (serve_asset(none, text)) std::abort();

  const Origin app{"velmo", "localhost", std::nullopt};
  const auto origin = parse_origin(text);
  if (same_origin(text, app) && (!origin || *origin != app)) std::abort();

  static constexpr std::string_view allow[] = {"https://*", "http://*", "mailto:*"};
  const UrlScope scope{allow, {}};
  for (const bool new_window : {false, true}) {
    const auto decision = decide_navigation(Navigation{text, new_window, false, true}, app, scope);
    if (decision.follow && decision.open_externally) std::abort();
    if (decision.follow && !same_origin(text, app)) std::abort();
  }
  return 0;
}

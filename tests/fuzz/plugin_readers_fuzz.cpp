// The plugin folder's texts as any bytes: .distignore rules, the main file's header fields and
// the readme's fields. Each reader gives a value, never a crash or a hang, and a rule it keeps
// can be matched against any path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/glob.hpp"
#include "wp/file_set.hpp"
#include "wp/inspection.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto rules = velmo::wp::distignore_rules(text);
  for (const std::string_view path : {"a.php", "vendor/x/y.js", ".git/config", "readme.txt", "@types/ a b "}) {
    (void)velmo::wp::distignore_matches(rules, path);
  }
  for (const std::string_view key : {"Plugin Name", "Version", "Stable tag", "Requires at least", "Tested up to"}) {
    const std::string value = velmo::wp::read_header_field(text, key);
    if (value.size() > text.size()) std::abort();
  }
  // The text split in two as a pattern and a path: matching is bounded for any pattern.
  const size_t half = size / 2;
  (void)velmo::common::glob_match(text.substr(0, half), text.substr(half));
  (void)velmo::wp::is_always_excluded(text);
  (void)velmo::wp::is_known_asset_name(text);
  return 0;
}

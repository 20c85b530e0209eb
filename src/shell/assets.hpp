#pragma once
// The page's files as embedded in the executable: brotli-compressed bytes keyed by their path
// below the built page ("/index.html", "/assets/index-abc.js"). serve_asset decompresses into a
// fresh buffer on every call; the shells serve through DecodedAssets, which decodes each file once.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmo::shell {

struct AssetEntry {
  std::string_view key;     // '/'-separated with a leading '/'
  std::string_view brotli;  // the file's bytes, brotli-compressed
};

struct EmbeddedAssets {
  std::span<const AssetEntry> entries;              // sorted by key, keys unique
  std::span<const std::string_view> script_hashes;  // "'sha256-…'" per .js asset
  std::span<const std::string_view> html_hashes;    // per HTML document (none are produced)
};

struct ServedAsset {
  std::string key;  // the entry that answered
  std::string bytes;
  std::string mime;
};

// The entry with exactly this key, or nullptr.
const AssetEntry* find_asset(const EmbeddedAssets& assets, std::string_view key);

// Answers a request path on the app's own origin: one trailing '/' dropped, percent-escapes
// decoded (non-UTF-8 bytes become U+FFFD), then the key, key + ".html", key + "/index.html" and
// "/index.html" tried in turn; an entry that does not decompress counts as absent. Empty only when
// not even "/index.html" can be served.
std::optional<ServedAsset> serve_asset(const EmbeddedAssets& assets, std::string_view request_path);

// Steps one to three of serve_asset: the requested path without its leading '/' ("index.html"
// for an empty one) and the keys to try, in order.
struct AssetRequest {
  std::string requested;
  std::array<std::string, 4> candidates;
};
AssetRequest asset_request(std::string_view request_path);

// The decoded form of a request path (step one of serve_asset).
std::string decode_request_path(std::string_view request_path);

// "image/svg+xml" for ".svg"; otherwise the type shown by a known file signature at the start of
// the content; otherwise the type of the path's extension ("text/html" when unknown).
std::string content_type_for(std::string_view path, std::string_view content);

// Decompresses brotli bytes; empty when they are not a valid brotli stream.
std::optional<std::string> brotli_decompress(std::string_view compressed);

}  // namespace velmo::shell

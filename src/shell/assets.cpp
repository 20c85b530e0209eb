/*
 * Serves the page's embedded brotli-compressed files. A request path is percent-decoded and turned
 * into four candidate keys, each is looked up by binary search in the sorted entries, and the
 * first that decompresses is returned with a content type. The type comes from a .svg name, then
 * from the content's leading bytes, then from an extension table, falling back to text/html for
 * page routes.
 */
#include "shell/assets.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include <brotli/decode.h>

#include "common/text.hpp"

namespace velmo::shell {

const AssetEntry* find_asset(const EmbeddedAssets& assets, std::string_view key) {
  // Binary search, so it relies on entries being sorted by key.
  auto it = std::lower_bound(assets.entries.begin(), assets.entries.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == assets.entries.end() || it->key != key) return nullptr;
  return &*it;
}

std::optional<std::string> brotli_decompress(std::string_view compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  // The first guess is four times the input, at least 4096 bytes; it grows by doubling whenever
  // the decoder runs out of room.
  out.resize(std::max<size_t>(compressed.size() * 4, 4096));
  size_t available_in = compressed.size();
  auto next_in = reinterpret_cast<const uint8_t*>(compressed.data());
  size_t written = 0;
  for (;;) {
    size_t available_out = out.size() - written;
    auto next_out = reinterpret_cast<uint8_t*>(out.data() + written);
    BrotliDecoderResult r =
        BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Recomputed from the room left, so the bytes of every earlier round stay counted.
    written = out.size() - available_out;
    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::nullopt;  // trailing garbage
      out.resize(written);
      return out;
    }
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      // Resizing may move the buffer, which is why next_out is rebuilt from written at the top of
      // each round.
      out.resize(out.size() * 2);
      continue;
    }
    // A NEEDS_MORE_INPUT result also lands here: all the input was already handed over, so a
    // stream still wanting more is truncated.
    return std::nullopt;  // error, or the stream ends early
  }
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Only the last dot of the last path segment counts: "a.b/c" has no extension and "x.tar.gz" gives
// "gz".
std::string_view extension_of(std::string_view path) {
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return name.substr(dot + 1);
}

// A prefix longer than the content simply fails to match, and the WebP case also checks its tag at
// offset 8, after the size check.
std::optional<std::string_view> type_from_signature(std::string_view c) {
  auto starts = [&](std::string_view sig) { return c.substr(0, sig.size()) == sig; };
  using namespace std::string_view_literals;
  if (starts("\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts("\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts("GIF87a"sv) || starts("GIF89a"sv)) return "image/gif";
  if (starts("RIFF"sv) && c.size() >= 12 && c.substr(8, 4) == "WEBP"sv) return "image/webp";
  if (starts("\x00\x00\x01\x00"sv)) return "image/x-icon";
  if (starts("wOFF"sv)) return "application/font-woff";
  if (starts("wOF2"sv)) return "application/font-woff2";
  if (starts("\x00\x01\x00\x00\x00"sv) || starts("OTTO"sv)) return "application/font-sfnt";
  if (starts("\x00"
             "asm"sv))
    return "application/wasm";
  return std::nullopt;
}

}  // namespace

std::string decode_request_path(std::string_view path) {
  // Only one trailing '/' is dropped, so "docs/" and "docs" name the same asset.
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string bytes;
  bytes.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    // An escape needs two hex digits inside the path, for example "%41" giving 4*16+1 = 65; a '%'
    // without them is kept as is.
    if (path[i] == '%' && i + 2 < path.size()) {
      int hi = hex_value(path[i + 1]), lo = hex_value(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(path[i]);
  }
  return common::decode_utf8_lossy(std::move(bytes));
}

std::string content_type_for(std::string_view path, std::string_view content) {
  // type_from_signature knows no SVG signature, so the name alone decides this type.
  if (ends_with(path, ".svg")) return "image/svg+xml";
  // Content wins over the extension: a PNG stored under a .jpg name is served as image/png.
  if (auto sig = type_from_signature(content)) return std::string(*sig);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> by_extension{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"txt", "text/plain"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"ico", "image/x-icon"},
      {"ttf", "application/font-sfnt"},
      {"woff", "application/font-woff"},
      {"woff2", "application/font-woff2"},
      {"wasm", "application/wasm"},
  }};
  auto ext = extension_of(path);
  for (const auto& [e, type] : by_extension)
    if (e == ext) return std::string(type);
  // A route of the page (no known extension) gets the host document.
  return "text/html";
}

AssetRequest asset_request(std::string_view request_path) {
  std::string path = decode_request_path(request_path);
  std::string_view rest = path;
  AssetRequest request;
  // An empty decoded path, from the root or a lone "/", asks for index.html.
  if (rest.empty()) {
    request.requested = "index.html";
  } else {
    if (rest.front() == '/') rest.remove_prefix(1);
    request.requested = std::string(rest);
  }
  const std::string key = "/" + request.requested;
  // For "about" the keys are "/about", "/about.html", "/about/index.html", then "/index.html".
  request.candidates = {key, key + ".html", key + "/index.html", "/index.html"};
  return request;
}

std::optional<ServedAsset> serve_asset(const EmbeddedAssets& assets, std::string_view request_path) {
  const AssetRequest request = asset_request(request_path);
  for (const auto& candidate : request.candidates) {
    const AssetEntry* entry = find_asset(assets, candidate);
    if (!entry) continue;
    auto bytes = brotli_decompress(entry->brotli);
    if (!bytes) continue;
    // The type is judged by the requested path, not by the key that answered.
    std::string mime = content_type_for(request.requested, *bytes);
    return ServedAsset{std::string(entry->key), std::move(*bytes), std::move(mime)};
  }
  return std::nullopt;
}

}  // namespace velmo::shell

/*
 * Caches each embedded asset's decompressed bytes once and hands them out shared, with one slot
 * per entry indexed by the entry's position. warm_up starts a single background thread that
 * decodes the host document and then every root-relative path its src and href attributes name.
 * The destructor joins that thread.
 */
#include "shell/decoded_assets.hpp"

#include <cctype>

namespace velmo::shell {

DecodedAssets::DecodedAssets(EmbeddedAssets assets) : assets_(assets), slots_(assets.entries.size()) {}

DecodedAssets::~DecodedAssets() { wait_for_warm_up(); }

void DecodedAssets::warm_up() {
  std::call_once(warm_up_started_, [this] {
    warm_up_ = std::thread([this] {
      auto host = serve("/index.html");
      if (!host) return;
      for (const auto& path : paths_named_by(*host->bytes)) (void)serve(path);
    });
  });
}

void DecodedAssets::wait_for_warm_up() {
  if (warm_up_.joinable()) warm_up_.join();
}

std::shared_ptr<const std::string> DecodedAssets::decoded(const AssetEntry& entry) {
  // The entry must lie inside assets_ itself, as find_asset returns, since its offset from the
  // array's start picks the slot.
  Slot& slot = slots_[static_cast<size_t>(&entry - assets_.entries.data())];
  // call_once decodes each slot at most once, even under concurrent calls; a failed decode leaves
  // the bytes null and is still counted, so it is never retried.
  std::call_once(slot.once, [&] {
    if (auto bytes = brotli_decompress(entry.brotli))
      slot.bytes = std::make_shared<const std::string>(std::move(*bytes));
    ++decoded_count_;
  });
  return slot.bytes;
}

std::optional<SharedAsset> DecodedAssets::serve(std::string_view request_path) {
  const AssetRequest request = asset_request(request_path);
  for (const auto& candidate : request.candidates) {
    const AssetEntry* entry = find_asset(assets_, candidate);
    if (!entry) continue;
    auto bytes = decoded(*entry);
    if (!bytes) continue;
    std::string mime = content_type_for(request.requested, *bytes);
    return SharedAsset{std::string(entry->key), std::move(bytes), std::move(mime)};
  }
  return std::nullopt;
}

size_t DecodedAssets::decoded_count() const { return decoded_count_.load(); }

std::vector<std::string> paths_named_by(std::string_view html) {
  std::vector<std::string> paths;
  for (size_t at = html.find("=\""); at != std::string_view::npos; at = html.find("=\"", at + 2)) {
    const std::string_view before = html.substr(0, at);
    // Whitespace must come before the name, so data-src=" or xhref=" is not taken.
    auto attribute_is = [before](std::string_view name) {
      return before.size() > name.size() && before.ends_with(name) &&
             std::isspace(static_cast<unsigned char>(before[before.size() - name.size() - 1]));
    };
    const bool named = attribute_is("src") || attribute_is("href");
    if (!named) continue;
    const size_t begin = at + 2;
    const size_t end = html.find('"', begin);
    if (end == std::string_view::npos) break;
    const std::string_view value = html.substr(begin, end - begin);
    // "/a.js" is kept; "//host/x" and relative values such as "a.js" are skipped.
    if (value.size() > 1 && value[0] == '/' && value[1] != '/') paths.emplace_back(value);
  }
  return paths;
}

}  // namespace velmo::shell

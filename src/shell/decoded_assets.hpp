#pragma once
// The page's files decoded once each and then shared by every answer. The web view asks for the
// host document, the page's script and its style sheet before it can draw anything, so warm_up
// decodes those on a thread of its own while the toolkit and the web process start; any other
// file is decoded by the first request for it, on the thread that asks (never the window's: the
// shells serve from a thread of their own and answer on the window's).
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/assets.hpp"

namespace velmo::shell {

struct SharedAsset {
  std::string key;                           // the entry that answered
  std::shared_ptr<const std::string> bytes;  // decoded once, shared by every answer
  std::string mime;
};

class DecodedAssets {
 public:
  explicit DecodedAssets(EmbeddedAssets assets);
  DecodedAssets(const DecodedAssets&) = delete;
  DecodedAssets& operator=(const DecodedAssets&) = delete;
  ~DecodedAssets();  // waits for the warm-up thread

  // Starts decoding "/index.html" and the files it names on a thread of its own; once.
  void warm_up();
  // Waits for that thread (tests and the destructor).
  void wait_for_warm_up();

  // serve_asset's answer, with the bytes of the answering entry decoded at most once. Safe from
  // any thread; a request for a file being decoded waits for that decoding.
  std::optional<SharedAsset> serve(std::string_view request_path);

  // How many entries have been decoded so far, those that failed to decompress included.
  size_t decoded_count() const;

 private:
  struct Slot {
    std::once_flag once;
    std::shared_ptr<const std::string> bytes;  // empty when the entry does not decompress
  };

  std::shared_ptr<const std::string> decoded(const AssetEntry& entry);

  EmbeddedAssets assets_;
  std::vector<Slot> slots_;  // one per entry, in the table's order
  std::atomic<size_t> decoded_count_ = 0;
  std::once_flag warm_up_started_;
  std::thread warm_up_;
};

// The paths on the app's own origin that a host document names in its src and href attributes
// ("/assets/index-abc.js"), in document order; others (a scheme, "//host", relative) are skipped.
std::vector<std::string> paths_named_by(std::string_view html);

}  // namespace velmo::shell

/*
 * Turns paths into the sorted, distinct roots of the working copies that hold them. Empty texts,
 * URLs and paths that cannot be made absolute are skipped. A path holding a ".svn" folder is its
 * own root; any other path is searched upward from its parent, and the answer for each starting
 * folder is remembered for the rest of the call. A root is the weakly canonical form of its folder
 * where that succeeds, and the folder as it was otherwise.
 */
#include "lib/working_copy_roots.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "platform/os/utf8_path.hpp"
#include "svn/arguments.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

bool holds_admin_folder(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder / ".svn", ec);
}

std::optional<std::string> canonical_text(const fs::path& folder) {
  std::error_code ec;
  const auto canonical = fs::weakly_canonical(folder, ec);
  return os::utf8_from_path(ec ? folder : canonical);
}

// The root at or above `folder`, remembered per folder searched from.
std::optional<std::string> root_above(const fs::path& folder,
                                      std::unordered_map<std::string, std::optional<std::string>>& known) {
  const auto key = folder.native();
  // The key is the native string's raw bytes, so a wide native string (Windows) fits in a
  // std::string.
  std::string memo_key(reinterpret_cast<const char*>(key.data()), key.size() * sizeof(key[0]));
  if (const auto found = known.find(memo_key); found != known.end()) return found->second;
  std::optional<std::string> root;
  for (fs::path at = folder;; at = at.parent_path()) {
    if (holds_admin_folder(at)) {
      root = canonical_text(at);
      break;
    }
    // Stops after checking the file system's root, whose path has no relative part.
    if (!at.has_relative_path()) break;
  }
  known.emplace(std::move(memo_key), root);
  return root;
}

}  // namespace

std::vector<std::string> working_copy_roots(const std::vector<std::string>& paths) {
  std::unordered_map<std::string, std::optional<std::string>> known;
  std::vector<std::string> roots;
  for (const auto& text : paths) {
    if (text.empty() || svn::is_url(text)) continue;
    std::error_code ec;
    const fs::path path = fs::absolute(os::path_from_utf8(text), ec).lexically_normal();
    if (ec) continue;
    // A working copy's root names itself; anything else belongs to the folder that holds it.
    auto root = holds_admin_folder(path) ? canonical_text(path) : root_above(path.parent_path(), known);
    if (root) roots.push_back(std::move(*root));
  }
  // With /w holding .svn and /w/sub holding none, "/w/a.txt" and "/w/sub/b.txt" both give "/w",
  // kept once.
  std::ranges::sort(roots);
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  return roots;
}

}  // namespace velmo

#include "commands/working_copy_roots.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "os/utf8_path.hpp"
#include "svn/arguments.hpp"

namespace velmo::commands {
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
  std::string memo_key(reinterpret_cast<const char*>(key.data()), key.size() * sizeof(key[0]));
  if (const auto found = known.find(memo_key); found != known.end()) return found->second;
  std::optional<std::string> root;
  for (fs::path at = folder;; at = at.parent_path()) {
    if (holds_admin_folder(at)) {
      root = canonical_text(at);
      break;
    }
    if (!at.has_relative_path()) break;
  }
  known.emplace(std::move(memo_key), root);
  return root;
}

// The folder with its links resolved (its longest existing prefix), remembered per folder.
fs::path resolved_folder(const fs::path& folder, std::unordered_map<std::string, fs::path>& known) {
  const auto key = folder.native();
  std::string memo_key(reinterpret_cast<const char*>(key.data()), key.size() * sizeof(key[0]));
  if (const auto found = known.find(memo_key); found != known.end()) return found->second;
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(folder, ec);
  if (ec) resolved = folder;
  known.emplace(std::move(memo_key), resolved);
  return resolved;
}

}  // namespace

std::vector<std::string> working_copy_roots(const std::vector<std::string>& paths) {
  std::unordered_map<std::string, std::optional<std::string>> known;
  std::unordered_map<std::string, fs::path> resolved;
  std::vector<std::string> roots;
  // A working copy's root names itself; anything else belongs to the folder that holds it.
  const auto add_root_of = [&](const fs::path& path, const fs::path& folder) {
    auto root = holds_admin_folder(path) ? canonical_text(path) : root_above(folder, known);
    if (root) roots.push_back(std::move(*root));
  };
  for (const auto& text : paths) {
    if (text.empty() || svn::is_url(text)) continue;
    std::error_code ec;
    fs::path path = fs::absolute(os::path_from_utf8(text), ec).lexically_normal();
    if (ec) continue;
    if (path.filename().empty() && path.has_relative_path()) path = path.parent_path();
    // svn opens the path where its links lead: the folder that holds it is resolved first, so a
    // link to a folder inside a working copy is that working copy's. A path that is itself a link
    // belongs both to the working copy that holds the link and to the one it leads into.
    const fs::path folder = resolved_folder(path.parent_path(), resolved);
    const fs::path through_folder = path.has_filename() ? folder / path.filename() : folder;
    add_root_of(through_folder, folder);
    if (fs::is_symlink(path, ec)) {
      const fs::path target = resolved_folder(path, resolved);
      add_root_of(target, target.parent_path());
    }
  }
  std::ranges::sort(roots);
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  return roots;
}

}  // namespace velmo::commands

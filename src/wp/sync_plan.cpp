#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "os/utf8_path.hpp"
#include "wp/file_set.hpp"
#include "wp/fs_text.hpp"
#include "wp/sync.hpp"
#include "wp/sync_transaction.hpp"
#include "wp/workflow.hpp"

namespace velmo::wp {

namespace fs = std::filesystem;

bool is_modified(const fs::path& plugin_dir, const fs::path& trunk_dir, std::string_view relative_path) {
  return files_differ(native_join(plugin_dir, relative_path), native_join(trunk_dir, relative_path));
}

std::expected<SyncPlan, std::string> wp_sync_plan(std::string plugin_dir, std::string trunk_dir) {
  if (holds_nul(plugin_dir)) return std::unexpected("Ruta rechazada: " + plugin_dir);
  if (holds_nul(trunk_dir)) return std::unexpected("Ruta rechazada: " + trunk_dir);
  const fs::path plugin = os::path_from_utf8(plugin_dir);
  const fs::path trunk = os::path_from_utf8(trunk_dir);
  std::error_code ec;
  if (!fs::is_directory(trunk, ec))
    return std::unexpected(trunk_dir + " no existe. ¿Se descargó trunk en el checkout?");
  // A sync of this working copy that a crash cut short is finished or undone first, so the plan
  // compares against trunk as it was before it or as it planned, never a state in between.
  if (const fs::path canonical_trunk = fs::canonical(trunk, ec); !ec) {
    if (const auto admin = admin_folder_of(canonical_trunk)) {
      if (auto failure = recover_interrupted_sync(*admin)) return std::unexpected(std::move(*failure));
    }
  }

  auto shipped = shippable_files(plugin_dir, read_utf8_file(plugin / ".distignore"));
  if (!shipped) return std::unexpected(std::move(shipped.error()));
  auto in_trunk = walk_files(trunk_dir);
  if (!in_trunk) return std::unexpected(std::move(in_trunk.error()));

  // An unshippable entry stays out of the plan altogether: what trunk holds at its path (or below
  // it, for a link to a folder) is not deleted either.
  if (!shipped->unshippable.empty()) {
    std::unordered_set<std::string_view> odd;
    for (const auto& entry : shipped->unshippable) odd.insert(entry.path);
    std::erase_if(*in_trunk, [&](const std::string& path) {
      for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (odd.contains(std::string_view(path).substr(0, slash))) return true;
      }
      return odd.contains(path);
    });
  }

  // Both lists are sorted bytewise, so one merge pass splits them into the three groups.
  SyncPlan plan;
  const auto& s = shipped->files;
  const auto& t = *in_trunk;
  FileComparer comparer(plugin, trunk);
  size_t i = 0, j = 0;
  while (i < s.size() || j < t.size()) {
    if (j == t.size() || (i < s.size() && s[i] < t[j])) {
      plan.added.push_back(s[i++]);
    } else if (i == s.size() || t[j] < s[i]) {
      plan.deleted.push_back(t[j++]);
    } else {
      if (comparer.differ(s[i])) plan.modified.push_back(s[i]);
      ++i;
      ++j;
    }
  }
  return plan;
}

}  // namespace velmo::wp

#include <algorithm>
#include <iterator>

#include "wp/file_set.hpp"
#include "wp/fs_text.hpp"
#include "wp/sync.hpp"
#include "wp/workflow.hpp"

namespace velmo::wp {

namespace fs = std::filesystem;

bool is_modified(const fs::path& plugin_dir, const fs::path& trunk_dir, std::string_view relative_path) {
  return files_differ(native_join(plugin_dir, relative_path), native_join(trunk_dir, relative_path));
}

std::expected<SyncPlan, std::string> wp_sync_plan(std::string plugin_dir, std::string trunk_dir) {
  if (holds_nul(plugin_dir)) return std::unexpected("Ruta rechazada: " + plugin_dir);
  if (holds_nul(trunk_dir)) return std::unexpected("Ruta rechazada: " + trunk_dir);
  const fs::path plugin = path_from_utf8(plugin_dir);
  const fs::path trunk = path_from_utf8(trunk_dir);
  std::error_code ec;
  if (!fs::is_directory(trunk, ec)) return std::unexpected(trunk_dir + " no existe. ¿Se descargó trunk en el checkout?");

  auto shipped = shippable_files(plugin_dir, read_utf8_file(plugin / ".distignore"));
  if (!shipped) return std::unexpected(std::move(shipped.error()));
  auto in_trunk = walk_files(trunk_dir);
  if (!in_trunk) return std::unexpected(std::move(in_trunk.error()));

  // Both lists are sorted bytewise, so one merge pass splits them into the three groups.
  SyncPlan plan;
  const auto& s = *shipped;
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

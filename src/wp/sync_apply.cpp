#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "os/fs_files_replace.hpp"
#include "os/os_error.hpp"
#include "os/utf8_path.hpp"
#include "wp/fs_text.hpp"
#include "wp/sync.hpp"
#include "wp/sync_transaction.hpp"
#include "wp/workflow.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace velmo::wp {

namespace fs = std::filesystem;

namespace {

std::string refused(std::string_view relative_path) { return "Ruta rechazada: " + std::string(relative_path); }

#ifdef _WIN32
// '\' is a second separator and ':' names a drive or a stream.
constexpr std::string_view refused_characters("\\:\0", 3);

// Windows finds ".SVN", ".svn." and ".svn " under the name ".svn": letter case is not compared
// and trailing dots and spaces are dropped from a component.
bool names_admin_folder(std::string_view part) {
  while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.remove_suffix(1);
  if (part.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    const char c = part[i] >= 'A' && part[i] <= 'Z' ? static_cast<char>(part[i] - 'A' + 'a') : part[i];
    if (c != ".svn"[i]) return false;
  }
  return true;
}
#else
// ':' is an ordinary character of a file name here ("b 12:30.txt"), so a plan that the walk made
// of such a name applies as it was planned.
constexpr std::string_view refused_characters("\\\0", 2);

bool names_admin_folder(std::string_view part) { return part == ".svn"; }
#endif

// The components of a plan path, or nothing when one of them could lead out of the base folder
// or into the working copy's own administrative folder.
std::optional<std::vector<std::string_view>> checked_components(std::string_view relative_path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = relative_path.find('/', start);
    const std::string_view part =
        relative_path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == ".." || names_admin_folder(part) ||
        part.find_first_of(refused_characters) != std::string_view::npos) {
      return std::nullopt;
    }
    parts.push_back(part);
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

// The components that name a folder level: '.' stays where it is.
std::vector<std::string_view> levels(const std::vector<std::string_view>& parts) {
  std::vector<std::string_view> out;
  out.reserve(parts.size());
  for (const auto part : parts) {
    if (part != ".") out.push_back(part);
  }
  return out;
}

// Tells whether some existing place below the base on the way to a target is a link. Such a link
// (or a target that is one) would carry a write or a removal out of the working copy. The folders
// found to be plain folders are remembered, so each is looked at once however many targets lie
// below it.
class LinkCheck {
 public:
  explicit LinkCheck(fs::path base) : base_(std::move(base)) {}
  bool link_on_the_way(const std::vector<std::string_view>& steps) {
    fs::path place = base_;
    std::string relative;
    for (size_t k = 0; k < steps.size(); ++k) {
      if (k > 0) relative += '/';
      relative += steps[k];
      place /= os::path_from_utf8(steps[k]);
      const bool folder_level = k + 1 < steps.size();
      if (folder_level && plain_folders_.contains(relative)) continue;
      std::error_code ec;
      const auto status = fs::symlink_status(place, ec);
      if (ec || !fs::exists(status)) return false;
      if (fs::is_symlink(status)) return true;
      if (folder_level && fs::is_directory(status)) plain_folders_.insert(relative);
    }
    return false;
  }

 private:
  fs::path base_;
  std::unordered_set<std::string> plain_folders_;
};

// Why `target` cannot be removed as a file, or nothing: it must exist, and a folder is never
// removed here.
std::optional<std::string> not_removable(const fs::path& target) {
  std::error_code ec;
  const auto status = fs::symlink_status(target, ec);
  if (ec) return fs_error_text(ec);
#ifdef _WIN32
  if (fs::is_directory(status)) return os::os_error_text(ERROR_ACCESS_DENIED);
#else
  if (fs::is_directory(status)) return os::os_error_text(EISDIR);
#endif
  return std::nullopt;
}

}  // namespace

std::expected<fs::path, std::string> safe_join(const fs::path& base, std::string_view relative_path) {
  const auto parts = checked_components(relative_path);
  if (!parts) return std::unexpected(refused(relative_path));
  fs::path joined = base;
  for (const auto part : *parts) joined /= os::path_from_utf8(part);
  return joined;
}

std::expected<std::vector<std::string>, std::string> wp_sync_apply(std::string plugin_dir, std::string trunk_dir,
                                                                   SyncPlan plan) {
  if (holds_nul(plugin_dir)) return std::unexpected(refused(plugin_dir));
  if (holds_nul(trunk_dir)) return std::unexpected(refused(trunk_dir));
  const fs::path plugin = os::path_from_utf8(plugin_dir);
  const fs::path trunk = os::path_from_utf8(trunk_dir);

  std::error_code ec;
  const fs::path canonical_plugin = fs::canonical(plugin, ec);
  if (ec) return std::unexpected(fs_error_text(ec));
  const fs::path canonical_trunk = fs::canonical(trunk, ec);
  if (ec) return std::unexpected(fs_error_text(ec));
  const auto admin = admin_folder_of(canonical_trunk);
  if (!admin) {
    return std::unexpected(os::utf8_from_path(canonical_trunk) +
                           " no está dentro de una working copy de SVN. Velmo no escribe fuera de una.");
  }
  if (is_same_or_inside(canonical_plugin, canonical_trunk) || is_same_or_inside(canonical_trunk, canonical_plugin)) {
    return std::unexpected("El origen y trunk no pueden solaparse.");
  }
  // Every entry is checked before the first write, so a refused path leaves trunk as it was
  // instead of half synced. A path cut short at U+0000 could name trunk itself.
  for (const auto* group : {&plan.added, &plan.modified, &plan.deleted}) {
    for (const auto& path : *group) {
      if (holds_nul(path)) return std::unexpected(refused(path));
    }
  }
  LinkCheck links(trunk);
  for (const auto* group : {&plan.added, &plan.modified, &plan.deleted}) {
    for (const auto& path : *group) {
      const auto parts = checked_components(path);
      if (!parts || links.link_on_the_way(levels(*parts))) return std::unexpected(refused(path));
    }
  }

  // Nothing below touches trunk until carry_out(): the copies are staged in the working copy's
  // administrative folder, and any failure before then only removes them again.
  auto changes = SyncTransaction::begin(*admin, trunk);
  if (!changes) return std::unexpected(std::move(changes.error()));

  // Trunk's folders on the way to the targets, looked at once each: a link there is refused
  // (checked again now that the lock is held), a missing one is made before the copies go in.
  std::unordered_set<std::string> known_folders;
  auto prepare_folders = [&](const std::string& path,
                             const std::vector<std::string_view>& steps) -> std::optional<std::string> {
    std::string relative;
    fs::path place = trunk;
    bool missing = false;
    for (size_t k = 0; k + 1 < steps.size(); ++k) {
      if (!relative.empty()) relative += '/';
      relative += steps[k];
      place /= os::path_from_utf8(steps[k]);
      if (!known_folders.insert(relative).second) continue;
      if (!missing) {
        const auto status = fs::symlink_status(place, ec);
        if (fs::is_symlink(status)) return refused(path);
        if (fs::exists(status) && !fs::is_directory(status)) {
          return "No se pudo crear " + os::utf8_from_path(safe_join(trunk, path)->parent_path()) + ": " +
                 fs_error_text(std::make_error_code(std::errc::not_a_directory));
        }
        missing = !fs::exists(status);
      }
      if (missing) changes->make_folder(relative);
    }
    return std::nullopt;
  };

  // A source is a regular file that lies inside the plugin folder, links resolved; its folder is
  // resolved once for all the files in it.
  std::unordered_map<fs::path::string_type, bool> folder_inside_plugin;
  auto source_inside_plugin = [&](const fs::path& source) -> std::expected<bool, std::string> {
    const auto status = fs::symlink_status(source, ec);
    if (fs::is_symlink(status)) {
      const fs::path resolved = fs::canonical(source, ec);
      if (ec) return std::unexpected(fs_error_text(ec));
      return is_same_or_inside(resolved, canonical_plugin);
    }
    const fs::path folder = source.parent_path();
    const auto known = folder_inside_plugin.find(folder.native());
    if (known != folder_inside_plugin.end()) return known->second;
    const fs::path resolved = fs::canonical(folder, ec);
    if (ec) return std::unexpected(fs_error_text(ec));
    const bool inside = is_same_or_inside(resolved, canonical_plugin);
    folder_inside_plugin.emplace(folder.native(), inside);
    return inside;
  };

  std::vector<std::string> handled;
  handled.reserve(plan.added.size() + plan.modified.size() + plan.deleted.size());
  for (const auto* group : {&plan.added, &plan.modified}) {
    for (const auto& path : *group) {
      const auto steps = levels(*checked_components(path));
      const fs::path source = *safe_join(plugin, path);
      const auto inside = source_inside_plugin(source);
      if (!inside) return std::unexpected("No se pudo copiar " + path + ": " + inside.error());
      if (!*inside) return std::unexpected(refused(path));
      if (auto failure = prepare_folders(path, steps)) return std::unexpected(std::move(*failure));
      // A folder of trunk is never replaced by a file: its files would go with it.
      if (fs::is_directory(fs::symlink_status(*safe_join(trunk, path), ec))) {
        return std::unexpected("No se pudo copiar " + path + ": " +
                               fs_error_text(std::make_error_code(std::errc::is_a_directory)));
      }
      changes->add_copy(source, path);
      handled.push_back(path);
    }
  }
  if (auto failure = changes->stage_copies()) return std::unexpected(std::move(*failure));
  for (const auto& path : plan.deleted) {
    const auto steps = levels(*checked_components(path));
    if (links.link_on_the_way(steps)) return std::unexpected(refused(path));
    const fs::path target = *safe_join(trunk, path);
    if (auto failure = not_removable(target)) return std::unexpected("No se pudo borrar " + path + ": " + *failure);
    changes->remove(path);
    handled.push_back(path);
  }
  if (auto failure = changes->carry_out()) return std::unexpected(std::move(*failure));
  return handled;
}

}  // namespace velmo::wp

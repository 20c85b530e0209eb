#include "wp/file_set.hpp"

#include <algorithm>
#include <array>
#include <filesystem>

#include "common/glob.hpp"
#include "common/text.hpp"
#include "os/utf8_path.hpp"
#include "wp/fs_text.hpp"

namespace velmo::wp {

namespace fs = std::filesystem;

namespace {

// One folder met by the walk; `parent` leads back towards the root, so the chain of a folder is
// exactly its current descent.
struct Folder {
  fs::path path;
  std::string relative;
  size_t parent;
  std::optional<FileId> id;
};

constexpr size_t no_parent = static_cast<size_t>(-1);

bool on_descent(const std::vector<Folder>& folders, size_t from, const FileId& id) {
  for (size_t i = from; i != no_parent; i = folders[i].parent) {
    if (folders[i].id && *folders[i].id == id) return true;
  }
  return false;
}

// Calls `each` for every '/'-separated component; stops early when it returns true.
template <typename F>
bool any_component(std::string_view path, F each) {
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string_view part =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (each(part)) return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

enum class EntryKind { folder, file, unshippable };

void append_escaped_byte(std::string& out, unsigned char byte) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}

// Whether svn can take the file name as a path component: it must be UTF-8 (bytes of another
// encoding, or on Windows an unpaired surrogate, are not) and free of control characters, which
// svn refuses in paths. `shown` gets the name as UTF-8 text with each offending byte escaped.
std::optional<UnshippableEntry::Kind> refused_name(const fs::path& name, std::string& shown) {
#ifdef _WIN32
  const std::string bytes = os::utf8_from_path(name);
  bool not_utf8 = os::path_from_utf8(bytes).native() != name.native();
#else
  const std::string& bytes = name.native();
  bool not_utf8 = false;
#endif
  bool control = false;
  for (size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        control = true;
        append_escaped_byte(shown, byte);
      } else {
        shown += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    size_t invalid = 0;
    if (const size_t length = common::utf8_sequence_length(bytes, i, invalid)) {
      shown.append(bytes, i, length);
      i += length;
    } else {
      not_utf8 = true;
      for (size_t k = 0; k < invalid; ++k) append_escaped_byte(shown, static_cast<unsigned char>(bytes[i + k]));
      i += invalid;
    }
  }
  if (not_utf8) return UnshippableEntry::Kind::name_not_utf8;
  if (control) return UnshippableEntry::Kind::name_with_control;
  return std::nullopt;
}

// walk_files' view of an entry: a folder (links followed) or else a file.
EntryKind plain_kind_of(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.is_directory(ec) ? EntryKind::folder : EntryKind::file;
}

// The view of an entry of a plugin folder: a link counts as what it leads to only while that lies
// inside the root; `odd` gets the kind and detail of an unshippable entry.
EntryKind plugin_kind_of(const fs::directory_entry& entry, const fs::path& canonical_root, UnshippableEntry& odd) {
  using Kind = UnshippableEntry::Kind;
  std::error_code ec;
  if (entry.is_symlink(ec)) {
    const fs::path target = fs::canonical(entry.path(), ec);
    if (ec) {
      odd.kind = Kind::broken_link;
      odd.detail = fs_error_text(ec);
      return EntryKind::unshippable;
    }
    if (!is_same_or_inside(target, canonical_root)) {
      odd.kind = Kind::outside_link;
      odd.detail = os::utf8_from_path(target);
      return EntryKind::unshippable;
    }
  }
  const fs::file_status status = entry.status(ec);
  switch (status.type()) {
    case fs::file_type::directory:
      return EntryKind::folder;
    case fs::file_type::regular:
      return EntryKind::file;
    case fs::file_type::socket:
      odd.kind = Kind::socket;
      break;
    case fs::file_type::fifo:
      odd.kind = Kind::fifo;
      break;
    case fs::file_type::block:
    case fs::file_type::character:
      odd.kind = Kind::device;
      break;
    default:
      odd.kind = ec ? Kind::broken_link : Kind::other;
      if (ec) odd.detail = fs_error_text(ec);
      break;
  }
  return EntryKind::unshippable;
}

// The walk of walk_files; with `sorted_out` given, entries are seen as plugin_kind_of sees them
// and the unshippable ones land there.
std::expected<std::vector<std::string>, std::string> walk(const std::string& root,
                                                          std::vector<UnshippableEntry>* sorted_out) {
  std::vector<std::string> files;
  std::vector<Folder> folders;
  std::vector<size_t> stack;
  const fs::path root_path = os::path_from_utf8(root);
  std::error_code ec;
  fs::path canonical_root;
  if (sorted_out) {
    canonical_root = fs::canonical(root_path, ec);
    if (ec) return std::unexpected("No se pudo leer " + root + ": " + fs_error_text(ec));
  }
  folders.push_back({root_path, {}, no_parent, file_id(root_path)});
  stack.push_back(0);
  while (!stack.empty()) {
    const size_t current = stack.back();
    stack.pop_back();
    // Copied out: pushing below may move the vector.
    const fs::path folder_path = folders[current].path;
    const std::string folder_relative = folders[current].relative;
    fs::directory_iterator it(folder_path, ec);
    if (ec) return std::unexpected("No se pudo leer " + os::utf8_from_path(folder_path) + ": " + fs_error_text(ec));
    for (const fs::directory_iterator end; it != end;) {
      const fs::directory_entry& entry = *it;
      std::string name = os::utf8_from_path(entry.path().filename());
      if (name != ".svn") {
        std::string relative = folder_relative.empty() ? std::move(name) : folder_relative + '/' + name;
        UnshippableEntry odd;
        std::string shown;
        EntryKind kind = EntryKind::unshippable;
        if (!sorted_out) {
          kind = plain_kind_of(entry);
        } else if (const auto refused = refused_name(entry.path().filename(), shown)) {
          // Neither listed nor walked into: no part of it can reach svn.
          odd.kind = *refused;
          odd.detail = folder_relative.empty() ? std::move(shown) : folder_relative + '/' + shown;
        } else {
          kind = plugin_kind_of(entry, canonical_root, odd);
        }
        if (kind == EntryKind::folder) {
          auto id = file_id(entry.path());
          if (!id || !on_descent(folders, current, *id)) {
            folders.push_back({entry.path(), std::move(relative), current, id});
            stack.push_back(folders.size() - 1);
          }
        } else if (kind == EntryKind::file) {
          files.push_back(std::move(relative));
        } else {
          odd.path = std::move(relative);
          sorted_out->push_back(std::move(odd));
        }
      }
      it.increment(ec);
      if (ec) return std::unexpected(fs_error_text(ec));
    }
  }
  std::sort(files.begin(), files.end());
  // Two names that only differ in bytes that are not UTF-8 can read as the same text.
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> walk_files(const std::string& root) { return walk(root, nullptr); }

std::expected<PluginFiles, std::string> walk_plugin_files(const std::string& root) {
  PluginFiles result;
  auto files = walk(root, &result.unshippable);
  if (!files) return std::unexpected(std::move(files.error()));
  result.files = std::move(*files);
  auto& odd = result.unshippable;
  std::sort(odd.begin(), odd.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  odd.erase(std::unique(odd.begin(), odd.end(), [](const auto& a, const auto& b) { return a.path == b.path; }),
            odd.end());
  return result;
}

bool is_always_excluded(std::string_view relative_path) {
  static constexpr std::array<std::string_view, 6> names = {".git",      ".svn",        ".github",
                                                            ".DS_Store", ".distignore", ".wordpress-org"};
  return any_component(
      relative_path, [](std::string_view part) { return std::find(names.begin(), names.end(), part) != names.end(); });
}

std::vector<std::string> distignore_rules(std::string_view text) {
  std::vector<std::string> rules;
  for (size_t pos = 0; pos < text.size();) {
    std::string_view line = common::trim_white_space(common::next_line(text, pos));
    if (line.empty() || line.front() == '#') continue;
    while (!line.empty() && line.front() == '/') line.remove_prefix(1);
    while (!line.empty() && line.back() == '/') line.remove_suffix(1);
    if (!line.empty()) rules.emplace_back(line);
  }
  return rules;
}

bool distignore_matches(const std::vector<std::string>& rules, std::string_view relative_path) {
  for (const auto& rule : rules) {
    if (relative_path == rule) return true;
    if (relative_path.size() > rule.size() && relative_path.starts_with(rule) && relative_path[rule.size()] == '/') {
      return true;
    }
    if (any_component(relative_path, [&](std::string_view part) { return common::glob_match(rule, part); }))
      return true;
  }
  return false;
}

std::expected<PluginFiles, std::string> shippable_files(const std::string& plugin_dir,
                                                        const std::optional<std::string>& distignore) {
  const std::vector<std::string> rules = distignore ? distignore_rules(*distignore) : std::vector<std::string>{};
  auto walked = walk_plugin_files(plugin_dir);
  if (!walked) return walked;
  // One pass: what the rules remove is kept aside for the findings on rules (distignore_findings).
  std::vector<std::string> kept;
  kept.reserve(walked->files.size());
  for (auto& path : walked->files) {
    if (is_always_excluded(path)) continue;
    (distignore_matches(rules, path) ? walked->ignored : kept).push_back(std::move(path));
  }
  walked->files = std::move(kept);
  std::erase_if(walked->unshippable, [&](const UnshippableEntry& entry) {
    return is_always_excluded(entry.path) || distignore_matches(rules, entry.path);
  });
  return walked;
}

}  // namespace velmo::wp

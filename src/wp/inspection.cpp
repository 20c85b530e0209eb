/*
 * Inspects a plugin folder before a release and gathers findings, each with a code, a blocking
 * flag and a Spanish text. It finds the main PHP file by its header and reads the readme's fields,
 * then compares the versions and the tag. It lists the assets and checks their names, then takes
 * the shipped files from shippable_files. Unshippable entries and .distignore rule findings become
 * warnings too. An unreadable folder ends the inspection with an error; everything else only adds
 * a finding.
 */
#include "wp/inspection.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "common/text.hpp"
#include "os/utf8_path.hpp"
#include "wp/distignore_findings.hpp"
#include "wp/file_set.hpp"
#include "wp/fs_text.hpp"
#include "wp/workflow.hpp"

namespace velmo::wp {

namespace fs = std::filesystem;

namespace {

// read_header_field scans at most this many lines, both in PHP headers and in readmes.
constexpr size_t header_line_limit = 80;
// As WordPress itself, a plugin header is looked for in the first 8 KiB of a PHP file only, so a
// huge PHP file costs no more than a small one.
constexpr size_t header_byte_limit = 8 * 1024;
// 80 readme lines of 800 bytes each.
constexpr size_t readme_byte_limit = 64 * 1024;
// How the plugin directory's operators name it, inside two of the findings.
constexpr std::string_view directory_name = "WordPress.org";

// Length of the prefix of `text` whose lower-cased form is `needle`, or nothing. The needle is
// ASCII; besides the ASCII letters only the Kelvin sign U+212A lower-cases to an ASCII letter.
std::optional<size_t> lower_prefix_length(std::string_view text, std::string_view needle) {
  // t walks the text while the loop walks the needle, so the result is a byte count of the text.
  // For needle "version:" and text "VERSION: 2" it is 8; a Kelvin sign standing for 'k' adds 3
  // bytes. The needle must already be lower case, as read_header_field builds it.
  size_t t = 0;
  for (const char want : needle) {
    if (t < text.size() && common::ascii_lower(text[t]) == want) {
      ++t;
    } else if (want == 'k' && text.substr(t, 3) == "\xE2\x84\xAA") {
      t += 3;
    } else {
      return std::nullopt;
    }
  }
  return t;
}

// Keeps trailing white space: the view is cut at the offset of the first non-blank byte that
// trim_white_space finds in text. An all-blank text gives an empty view.
std::string_view strip_leading_white_space(std::string_view text) {
  const std::string_view trimmed = common::trim_white_space(text);
  if (trimmed.empty()) return {};
  return text.substr(static_cast<size_t>(trimmed.data() - text.data()));
}

// Case-sensitive, and only the last dot counts. "a.php.bak" and "A.PHP" are not PHP files, and
// ".php" (dot at index 0) has no extension.
bool has_php_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return name.substr(dot + 1) == "php";
}

// "screenshot-3" and "screenshot-12" pass; "screenshot-" and "screenshot-1a" do not.
bool is_screenshot_stem(std::string_view stem) {
  constexpr std::string_view prefix = "screenshot-";
  if (!stem.starts_with(prefix) || stem.size() == prefix.size()) return false;
  return std::all_of(stem.begin() + prefix.size(), stem.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct MainFile {
  std::string name;
  std::string plugin_name;
  std::string version;
};

// The first PHP file of the folder, by name, whose header names the plugin.
std::expected<std::optional<MainFile>, std::string> find_main_file(const std::string& plugin_dir) {
  const fs::path folder = os::path_from_utf8(plugin_dir);
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected("No se pudo leer " + plugin_dir + ": " + fs_error_text(ec));
  std::vector<std::pair<std::string, fs::path>> candidates;
  for (const fs::directory_iterator end; it != end;) {
    std::error_code kind_error;
    std::string name = os::utf8_from_path(it->path().filename());
    // Only root-level entries are candidates, and links are followed. An entry whose kind cannot
    // be read is skipped instead of failing the search.
    if (has_php_extension(name) && it->is_regular_file(kind_error))
      candidates.emplace_back(std::move(name), it->path());
    it.increment(ec);
    if (ec) return std::unexpected(fs_error_text(ec));
  }
  // Sorting by name makes the choice independent of the order in which the directory lists its
  // entries.
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [name, path] : candidates) {
    // A file that cannot be read, or whose first 8 KiB are not UTF-8, is skipped like a file
    // without the header.
    const auto text = read_utf8_head(path, header_byte_limit);
    if (!text) continue;
    std::string plugin_name = read_header_field(*text, "Plugin Name");
    if (plugin_name.empty()) continue;
    return MainFile{std::move(name), std::move(plugin_name), read_header_field(*text, "Version")};
  }
  return std::optional<MainFile>{};
}

// The head of the first readable readme; empty when there is none. Its fields sit among the first
// 80 lines, so a huge readme is read no further than this.
std::string readme_text(const fs::path& folder) {
  // The names are tried in this order. An unreadable or non-UTF-8 readme falls through to the next
  // name.
  for (const char* name : {"readme.txt", "README.txt", "readme.md", "README.md"}) {
    if (auto text = read_utf8_head(folder / name, readme_byte_limit)) return std::move(*text);
  }
  return {};
}

// The finding that keeps an unshippable entry from being published.
InspectionWarning unshippable_warning(const UnshippableEntry& entry) {
  using Kind = UnshippableEntry::Kind;
  // Every finding here is blocking. For the two refused-name cases the text shows detail, the path
  // with the offending bytes escaped, instead of path.
  switch (entry.kind) {
    case Kind::outside_link:
      return new_warning("outside_link", true,
                         entry.path + " enlaza con " + entry.detail + ", fuera de la carpeta del plugin.");
    case Kind::broken_link:
      return new_warning("not_a_file", true,
                         entry.path + " es un enlace que no lleva a ningún fichero: " + entry.detail + ".");
    case Kind::socket:
      return new_warning("not_a_file", true, entry.path + " no es un fichero ni una carpeta (socket).");
    case Kind::fifo:
      return new_warning("not_a_file", true, entry.path + " no es un fichero ni una carpeta (tubería con nombre).");
    case Kind::device:
      return new_warning("not_a_file", true, entry.path + " no es un fichero ni una carpeta (dispositivo).");
    case Kind::name_not_utf8:
      return new_warning("invalid_name", true, entry.detail + " tiene un nombre que no es UTF-8; svn no lo acepta.");
    case Kind::name_with_control:
      return new_warning("invalid_name", true,
                         entry.detail + " tiene en el nombre un carácter de control; svn no lo acepta.");
    case Kind::other:
      break;
  }
  return new_warning("not_a_file", true, entry.path + " no es un fichero ni una carpeta.");
}

}  // namespace

std::string read_header_field(std::string_view text, std::string_view key) {
  std::string needle;
  needle.reserve(key.size() + 1);
  // Key "Plugin Name" gives needle "plugin name:". The line " * Plugin Name:  Foo " loses its
  // blanks and its '*' and yields "Foo". A space before the colon does not match.
  for (const char c : key) needle.push_back(common::ascii_lower(c));
  needle.push_back(':');
  size_t pos = 0;
  // The first matching line among the first 80 wins.
  for (size_t line_number = 0; line_number < header_line_limit && pos < text.size(); ++line_number) {
    std::string_view line = strip_leading_white_space(common::next_line(text, pos));
    while (!line.empty() && line.front() == '*') line.remove_prefix(1);
    line = strip_leading_white_space(line);
    if (const auto length = lower_prefix_length(line, needle))
      return std::string(common::trim_white_space(line.substr(*length)));
  }
  // Empty both when the field is absent and when its value is blank; callers treat both as
  // missing.
  return {};
}

bool is_known_asset_name(std::string_view relative_path) {
  const size_t dot = relative_path.rfind('.');
  if (dot == std::string_view::npos) return false;
  // The stem keeps any folder part, so "x/icon.png" is never a known name. Only the extension is
  // lower-cased; the stem must match exactly.
  std::string_view stem = relative_path.substr(0, dot);
  std::string extension(relative_path.substr(dot + 1));
  for (char& c : extension) c = common::ascii_lower(c);
  // An SVG is known only as "icon", with no size and no -rtl variant.
  if (extension == "svg") return stem == "icon";
  if (extension != "png" && extension != "jpg" && extension != "jpeg" && extension != "gif") return false;
  // One "-rtl" suffix is dropped, so "banner-772x250-rtl.PNG" is known.
  if (stem.ends_with("-rtl")) stem.remove_suffix(4);
  return stem == "icon-128x128" || stem == "icon-256x256" || stem == "banner-772x250" || stem == "banner-1544x500" ||
         is_screenshot_stem(stem);
}

InspectionWarning new_warning(std::string code, bool blocking, std::string detail) {
  return InspectionWarning{std::move(code), blocking, std::move(detail)};
}

std::expected<PluginInspection, std::string> wp_inspect(std::string plugin_dir, std::string assets_dir,
                                                        std::string tag) {
  // Checked before any path is built from the text.
  if (holds_nul(plugin_dir)) return std::unexpected("Ruta rechazada: " + plugin_dir);
  if (holds_nul(assets_dir)) return std::unexpected("Ruta rechazada: " + assets_dir);
  const fs::path folder = os::path_from_utf8(plugin_dir);
  std::error_code ec;
  // Errors go into ec and make is_directory false, so a missing or unreadable folder gets the same
  // message as a file.
  if (!fs::is_directory(folder, ec)) return std::unexpected(plugin_dir + " no es una carpeta.");

  PluginInspection result;
  auto& warnings = result.warnings;
  auto main_file = find_main_file(plugin_dir);
  if (!main_file) return std::unexpected(std::move(main_file.error()));
  // A missing main file is a blocking finding, not an error, so the other checks still run.
  if (!*main_file) {
    warnings.push_back(new_warning("no_main_file", true, "Ningún .php en la raíz tiene la cabecera «Plugin Name»."));
  } else {
    result.main_file = std::move((*main_file)->name);
    result.plugin_name = std::move((*main_file)->plugin_name);
    result.header_version = std::move((*main_file)->version);
    if (result.header_version.empty()) {
      warnings.push_back(
          new_warning("no_header_version", true, result.main_file + " no declara «Version» en su cabecera."));
    }
  }

  const std::string readme = readme_text(folder);
  // With no readme these fields are read from an empty text and stay empty.
  result.stable_tag = read_header_field(readme, "Stable tag");
  result.requires_at_least = read_header_field(readme, "Requires at least");
  result.tested_up_to = read_header_field(readme, "Tested up to");
  // At most one of these three findings is given. A version mismatch needs both a stable tag and a
  // header version.
  if (readme.empty()) {
    warnings.push_back(new_warning("no_readme", true, "No hay readme.txt en la raíz."));
  } else if (result.stable_tag.empty()) {
    warnings.push_back(
        new_warning("no_stable_tag", false,
                    "readme.txt no declara «Stable tag»; " + std::string(directory_name) + " servirá trunk."));
  } else if (!result.header_version.empty() && result.stable_tag != result.header_version) {
    warnings.push_back(
        new_warning("version_mismatch", true,
                    "«Stable tag» dice " + result.stable_tag + " y la cabecera dice " + result.header_version + "."));
  }
  // Skipped when no tag is asked for, or when the header has no version, which is already
  // reported.
  if (!tag.empty() && !result.header_version.empty() && tag != result.header_version) {
    warnings.push_back(new_warning(
        "tag_mismatch", true, "Vas a crear el tag " + tag + " pero la cabecera dice " + result.header_version + "."));
  }
  if (!readme.empty()) {
    if (result.requires_at_least.empty()) {
      warnings.push_back(new_warning("no_requires_at_least", false, "readme.txt no declara «Requires at least»."));
    }
    if (result.tested_up_to.empty()) {
      warnings.push_back(new_warning("no_tested_up_to", false, "readme.txt no declara «Tested up to»."));
    }
  }

  // A missing assets folder leaves the list empty and leads to no_assets below, not to an error.
  if (fs::is_directory(os::path_from_utf8(assets_dir), ec)) {
    auto assets = walk_files(assets_dir);
    if (!assets) return std::unexpected(std::move(assets.error()));
    result.assets = std::move(*assets);
  }
  for (const auto& asset : result.assets) {
    if (!is_known_asset_name(asset)) {
      warnings.push_back(
          new_warning("invalid_asset", false,
                      asset + " no es un nombre de asset que " + std::string(directory_name) + " reconozca."));
    }
  }
  if (result.assets.empty()) {
    warnings.push_back(
        new_warning("no_assets", false, assets_dir + " está vacía; el plugin saldrá sin banner ni icono."));
  }

  // A missing, unreadable or non-UTF-8 .distignore all count as none: the warning is given and
  // shippable_files applies no rules.
  const auto distignore = read_utf8_file(folder / ".distignore");
  if (!distignore) {
    warnings.push_back(new_warning("no_distignore", false, "Sin .distignore viaja todo lo que haya en la carpeta."));
  }
  auto shipped = shippable_files(plugin_dir, distignore);
  if (!shipped) return std::unexpected(std::move(shipped.error()));
  result.shipped_files = std::move(shipped->files);
  // Unshippable entries come sorted by path, and the rule findings follow in line order.
  for (const auto& entry : shipped->unshippable) warnings.push_back(unshippable_warning(entry));
  if (distignore) {
    for (auto& finding : distignore_rule_findings(*distignore, shipped->ignored))
      warnings.push_back(std::move(finding));
  }
  // Blocking: after the fixed exclusions and the rules, nothing is left to publish.
  if (result.shipped_files.empty()) {
    warnings.push_back(new_warning("no_files", true, "No queda ningún fichero que publicar."));
  }
  return result;
}

}  // namespace velmo::wp

#include "svn/operands.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/text.hpp"

namespace velmo::svn::detail {

bool is_supported_depth(std::string_view depth) {
  static constexpr std::array<std::string_view, 4> depths = {"empty", "files", "immediates", "infinity"};
  return std::ranges::find(depths, depth) != depths.end();
}

std::string unsupported_depth(std::string_view depth) {
  return common::format_template("Profundidad no soportada: {}", {depth});
}

EmptyResult refuse_empty_targets(const std::vector<std::string>& paths) {
  if (paths.empty()) return std::unexpected(std::string("No se ha indicado ninguna ruta. No se ha ejecutado nada."));
  if (std::ranges::any_of(paths, &std::string::empty))
    return std::unexpected(std::string("Una de las rutas está vacía. No se ha ejecutado nada."));
  return {};
}

namespace {

// Well below Windows' 32,767 characters for a whole command line, which also holds the options.
constexpr size_t long_targets_bytes = 8192;

// svn splits a targets file at every line break and strips white space from both ends of each
// line; a literal target ends with '@', so only a line break or leading white space is lost. svn
// also reads a line only up to a NUL and drops every line after it, so a target holding one stays
// on the command line, where no argument with a NUL is ever passed: the whole run is refused.
bool survives_targets_file(std::string_view target) {
  if (target.empty()) return false;
  if (target.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) return false;
  return std::string_view(" \t\v\f").find(target.front()) == std::string_view::npos;
}

}  // namespace

Result<PlacedTargets> place_targets(const std::vector<std::string>& targets) {
  size_t total = 0;
  // A literal target is its path and '@': as long as the path and one separator.
  for (const auto& target : targets) total += target.size();
  if (total <= long_targets_bytes) return PlacedTargets{targets, std::nullopt};
  PlacedTargets placed;
  std::string listing;
  listing.reserve(total + targets.size());
  for (const auto& target : targets) {
    auto line = survives_targets_file(target) ? os::text_for_child_file(target) : std::nullopt;
    if (!line) {
      placed.on_command_line.push_back(target);
      continue;
    }
    listing.append(*line).push_back('\n');
  }
  if (!listing.empty()) {
    auto created = os::PrivateFile::create(listing);
    if (!created)
      return std::unexpected("No se pudo escribir la lista de rutas para svn: " + created.error() +
                             ". No se ha ejecutado nada.");
    placed.file.emplace(std::move(*created));
  }
  return placed;
}

}  // namespace velmo::svn::detail

#include "svn/operands.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/common/text.hpp"
#include "svn/arguments.hpp"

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

void append_literal_targets(std::vector<std::string>& args, std::vector<std::string> paths) {
  args.reserve(args.size() + paths.size() + 1);
  args.emplace_back("--");
  for (auto& path : paths) args.push_back(literal_target(std::move(path)));
}

namespace {

// Well below Windows' 32,767 characters for a whole command line, which also holds the options.
constexpr size_t long_targets_bytes = 8192;

// svn splits a targets file at every line break and strips white space from both ends of each
// line; a literal target ends with '@', so only a line break or leading white space is lost. svn
// also reads a line only up to a NUL and drops every line after it, so a target holding one stays
// on the command line, where no argument with a NUL is ever passed: the whole run is refused.
bool survives_targets_file(std::string_view target) {
  if (target.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) return false;
  return std::string_view(" \t\v\f").find(target.front()) == std::string_view::npos;
}

}  // namespace

Result<std::optional<os::PrivateFile>> append_targets(std::vector<std::string>& args, std::vector<std::string> paths) {
  size_t total = 0;
  for (const auto& path : paths) total += path.size() + 1;
  if (total <= long_targets_bytes) {
    append_literal_targets(args, std::move(paths));
    return std::nullopt;
  }
  std::string listing;
  listing.reserve(total + paths.size());
  std::vector<std::string> on_command_line;
  for (auto& path : paths) {
    std::string target = literal_target(std::move(path));
    auto line = survives_targets_file(target) ? os::text_for_child_file(target) : std::nullopt;
    if (!line) {
      on_command_line.push_back(std::move(target));
      continue;
    }
    listing.append(*line).push_back('\n');
  }
  std::optional<os::PrivateFile> file;
  if (!listing.empty()) {
    auto created = os::PrivateFile::create(listing);
    if (!created)
      return std::unexpected("No se pudo escribir la lista de rutas para svn: " + created.error() +
                             ". No se ha ejecutado nada.");
    args.insert(args.end(), {"--targets", created->path()});
    file.emplace(std::move(*created));
  }
  args.reserve(args.size() + on_command_line.size() + 1);
  args.emplace_back("--");
  for (auto& target : on_command_line) args.push_back(std::move(target));
  return file;
}

}  // namespace velmo::svn::detail

#include "svn/operands.hpp"

#include <algorithm>

#include "svn/arguments.hpp"

namespace velmo::svn::detail {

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

}  // namespace velmo::svn::detail

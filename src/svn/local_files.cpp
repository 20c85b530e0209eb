#include "svn/local_files.hpp"

#include "platform/fs_files.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"

namespace velmo::svn {

TextResult read_file(std::string path) {
  auto content = platform::read_whole_file(path);
  if (!content) return std::unexpected(format_template("No se pudo leer {}: {}", {path, content.error()}));
  if (!is_valid_utf8(*content))
    return std::unexpected(format_template("No se pudo leer {}: {}", {path, "stream did not contain valid UTF-8"}));
  return std::move(*content);
}

EmptyResult open_in_tool(std::string cmd, std::string path) {
  // The whole setting is the program: it is never split at blanks or handed to a shell.
  auto started = platform::spawn_detached(cmd, {std::move(path)});
  if (!started) return std::unexpected(format_template("No se pudo lanzar '{}': {}", {cmd, started.error()}));
  return {};
}

}  // namespace velmo::svn

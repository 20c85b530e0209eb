#include "commands/local_files.hpp"

#include "common/text.hpp"
#include "os/fs_files.hpp"
#include "os/process.hpp"

namespace velmo::commands {

using namespace svn;

namespace {

// The file's bytes, or the size of a file above the limit; its failure text names the path.
Result<os::BoundedFile> read_bounded(const std::string& path) {
  auto content = os::read_whole_file_within(path, shown_file_limit);
  if (!content) return std::unexpected(common::format_template("No se pudo leer {}: {}", {path, content.error()}));
  return content;
}

}  // namespace

TextResult read_file(std::string path) {
  auto content = read_bounded(path);
  if (!content) return std::unexpected(std::move(content.error()));
  if (content->size_above_limit) return std::unexpected(too_large_text(content->size_above_limit));
  if (!common::is_valid_utf8(content->bytes))
    return std::unexpected(
        common::format_template("No se pudo leer {}: {}", {path, "stream did not contain valid UTF-8"}));
  return std::move(content->bytes);
}

Result<ShownFile> read_file_shown(std::string path) {
  auto content = read_bounded(path);
  if (!content) return std::unexpected(std::move(content.error()));
  if (content->size_above_limit) return too_large_file(content->size_above_limit);
  return shown_file_of(std::move(content->bytes));
}

EmptyResult open_in_tool(std::string cmd, std::string path) {
  // The whole setting is the program: it is never split at blanks or handed to a shell.
  auto started = os::spawn_detached(cmd, {std::move(path)});
  if (!started) return std::unexpected(common::format_template("No se pudo lanzar '{}': {}", {cmd, started.error()}));
  return {};
}

}  // namespace velmo::commands

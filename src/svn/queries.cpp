// The read-only queries, each one run of kind query (the queries' deadline). Each path or URL that
// svn reads a peg revision from gets a trailing '@', so a name like "logo@2x.png" is taken as written.
#include "svn/queries.hpp"

#include <algorithm>
#include <filesystem>
#include <future>
#include <utility>

#include "common/text.hpp"
#include "os/fs_files.hpp"
#include "os/os_error.hpp"
#include "os/utf8_path.hpp"
#include "svn/arguments.hpp"
#include "svn/file_cat.hpp"
#include "svn/queries_flatten.hpp"
#include "svn/runner.hpp"
#include "svn/xml_reader.hpp"

namespace velmo::svn {
namespace {

// Reads svn's output as Doc and flattens it; `kind` names the document in the error text.
template <class Doc, class Flatten>
auto read_xml(std::string out, std::string_view kind, Flatten&& flatten)
    -> Result<decltype(flatten(std::declval<Doc&&>()))> {
  auto doc = xml::parse_svn_xml<Doc>(out);
  if (!doc) return std::unexpected(common::format_template("Error al parsear {} XML: {}", {kind, doc.error()}));
  std::string().swap(out);  // the output is no longer needed once read
  return flatten(std::move(*doc));
}

// A query of one target: the subcommand, its options, then the target after "--".
SvnCall query(std::string subcommand, std::vector<std::string> options, std::string target) {
  return {.subcommand = std::move(subcommand),
          .options = std::move(options),
          .operands = {std::move(target)},
          .kind = RunKind::query};
}

// Runs svn and reads its output as Doc.
template <class Doc, class Flatten>
auto xml_query(const SvnCall& call, std::string_view kind, Flatten&& flatten)
    -> Result<decltype(flatten(std::declval<Doc&&>()))> {
  auto out = run_svn_text(call);
  if (!out) return std::unexpected(std::move(out.error()));
  return read_xml<Doc>(std::move(*out), kind, std::forward<Flatten>(flatten));
}

// The working file as blame saw it: svn annotates a working-copy path with its local changes,
// which the pristine text that "svn cat" prints does not have. A versioned link is annotated as its
// own text, "link " and the target, as "svn cat" prints it; the file it points to is never read.
TextResult read_working_file(const std::string& path) {
  const auto native = os::path_from_utf8(path);
  std::error_code ec;
  if (std::filesystem::is_symlink(native, ec)) {
    auto target = std::filesystem::read_symlink(native, ec);
    if (ec)
      return std::unexpected(common::format_template("No se pudo leer {}: {}", {path, os::os_error_text(ec.value())}));
    return common::decode_utf8_lossy("link " + os::utf8_from_path(target));
  }
  auto bytes = os::read_regular_file(native);
  if (!bytes) return std::unexpected(common::format_template("No se pudo leer {}: {}", {path, bytes.error()}));
  return common::decode_utf8_lossy(std::move(*bytes));
}

// Whether one of svn's error lines starts with `code` ("svn: E160013: …").
bool error_line_has_code(std::string_view text, std::string_view code) {
  for (size_t pos = 0; pos < text.size();) {
    const std::string_view line = common::next_line(text, pos);
    if (line.starts_with("svn: ") && line.substr(5).starts_with(code)) return true;
  }
  return false;
}

}  // namespace

namespace {

// A status run. svn succeeds on a folder that is not a working copy, with only a warning on
// standard error and an empty target, which would read as "nothing changed".
Result<std::string> status_output(std::vector<std::string> options, std::string path) {
  auto run = run_svn(query("status", std::move(options), literal_target(std::move(path))));
  if (!run) return std::unexpected(std::move(run.error()));
  std::string warnings = common::decode_utf8_lossy(std::move(run->err));
  if (warnings.find("W155007:") != std::string::npos) return std::unexpected(std::move(warnings));
  return common::decode_utf8_lossy(std::move(run->out));
}

}  // namespace

Result<std::vector<StatusItem>> svn_status(std::string path) {
  auto out = status_output({"--xml"}, std::move(path));
  if (!out) return std::unexpected(std::move(out.error()));
  return read_xml<xml::StatusXml>(std::move(*out), "status", flatten_status);
}

Result<RemoteStatus> svn_status_remote(std::string path) {
  auto out = status_output({"--xml", "--show-updates", "--non-interactive"}, std::move(path));
  if (!out) return std::unexpected(std::move(out.error()));
  return read_xml<xml::StatusXml>(std::move(*out), "status", flatten_remote_status);
}

Result<WcInfo> svn_info(std::string path) {
  return xml_query<xml::InfoXml>(query("info", {"--xml"}, literal_target(std::move(path))), "info", flatten_info);
}

Result<std::vector<ListEntry>> svn_list(std::string target) {
  return xml_query<xml::ListsXml>(query("list", {"--xml"}, literal_target(std::move(target))), "list", flatten_list);
}

Result<std::vector<LogEntry>> svn_log(std::string path, uint32_t limit) {
  // svn reads the limit as a signed 32-bit number and refuses anything larger.
  constexpr uint32_t largest_limit = 2147483647;
  const auto log_from = [&](std::string_view newest) {
    return xml_query<xml::LogXml>(
        query("log", {"--xml", "-r", std::string(newest) + ":1", "-l", std::to_string(std::min(limit, largest_limit))},
              literal_target(path)),
        "log", flatten_log);
  };
  auto log = log_from("HEAD");
  // A working copy whose path is gone at HEAD (a branch deleted after its merge) still has its
  // history: from the working copy's own revision down.
  if (!log && !is_url(path) && error_line_has_code(log.error(), "E160013")) return log_from("BASE");
  return log;
}

TextResult svn_cat(std::string target, std::optional<std::string> rev) {
  auto cat = cat_within_limit(std::move(target), std::move(rev));
  if (!cat) return std::unexpected(std::move(cat.error()));
  if (!cat->bytes) return std::unexpected(too_large_text(cat->size));
  return common::decode_utf8_lossy(std::move(*cat->bytes));
}

Result<std::vector<BlameLine>> svn_blame(std::string target) {
  // The annotated lines carry no text: the file's text is fetched beside them, on a thread of its own
  // while svn blame runs, since svn cat of a URL costs about a third of the blame itself. (If no thread
  // can be started, the fetch runs when its result is asked for.)
  auto file_text = std::async(std::launch::async | std::launch::deferred, [&target] {
    return is_url(target) ? run_svn_text(query("cat", {}, literal_target(target))) : read_working_file(target);
  });
  auto blame = run_svn_text(query("blame", {"--xml"}, literal_target(target)));
  auto text = file_text.get();
  if (!blame) return std::unexpected(std::move(blame.error()));
  if (!text) return std::unexpected(std::move(text.error()));
  auto doc = xml::parse_svn_xml<xml::BlameXml>(*blame);
  if (!doc) return std::unexpected(common::format_template("Error al parsear blame XML: {}", {doc.error()}));
  std::string().swap(*blame);
  return flatten_blame(std::move(*doc), *text);
}

Result<std::vector<PropEntry>> svn_proplist(std::string path) {
  // Unlike the other queries, proplist has no deadline.
  SvnCall proplist = query("proplist", {"--xml", "-v"}, literal_target(std::move(path)));
  proplist.kind = RunKind::change;
  auto props = xml_query<xml::PropsXml>(proplist, "props", flatten_props);
  if (!props) return std::unexpected(std::move(props.error()));
  if (!*props) return std::unexpected(common::format_template("Error al parsear props XML: {}", {props->error()}));
  return std::move(**props);
}

TextResult svn_diff_revs(std::string target, std::string from, std::string to) {
  return run_svn_text(query("diff", {"-r", from + ":" + to}, literal_target(std::move(target))));
}

TextResult svn_diff_change(std::string target, std::string rev) {
  return run_svn_text(query("diff", {"-c", std::move(rev)}, literal_target(std::move(target))));
}

TextResult svn_login(std::string url, std::string username, std::string password) {
  // The pair the user typed, and only that pair: with the stored one added as well svn would check
  // the account of whichever came last.
  SvnCall info = query("info", {"--xml", "--non-interactive"}, literal_target(std::move(url)));
  info.credentials = Credentials{std::move(username), std::move(password)};
  auto checked = run_svn_text(info);
  if (!checked) return std::unexpected(std::move(checked.error()));
  return std::string("ok");
}

}  // namespace velmo::svn

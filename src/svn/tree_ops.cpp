#include "svn/tree_ops.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "common/text.hpp"
#include "os/fs_files.hpp"
#include "os/utf8_path.hpp"
#include "svn/arguments.hpp"
#include "svn/operands.hpp"
#include "svn/patch_report.hpp"
#include "svn/runner.hpp"

namespace velmo::svn {
namespace {

using detail::is_supported_depth;
using detail::unsupported_depth;

// svn works on the process's current folder when given an empty one.
EmptyResult refuse_empty(const std::string& path) { return detail::refuse_empty_targets({path}); }

// The last component of a path, trailing separators left out.
std::string_view last_component(std::string_view path) {
  while (!path.empty() && is_path_separator(path.back())) path.remove_suffix(1);
  size_t start = path.size();
  while (start > 0 && !is_path_separator(path[start - 1])) --start;
  return path.substr(start);
}

std::string absolute_text(const std::string& path) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(os::path_from_utf8(path), ec);
  return ec ? path : os::utf8_from_path(absolute);
}

// Where a diff runs and what it names, so that the patch names its files relative to the folder it
// was made from and applies in any checkout of the same repository: a folder is svn's current
// folder and the target "."; a file is named from the folder that holds it. None when there is no
// such folder; svn then gets the target as written and tells what is wrong with it.
struct DiffPlace {
  std::string folder;
  std::string operand;
};

std::optional<DiffPlace> diff_place(const std::string& target) {
  std::error_code ec;
  const auto path = std::filesystem::absolute(os::path_from_utf8(target), ec);
  if (ec) return std::nullopt;
  if (std::filesystem::is_directory(path, ec)) return DiffPlace{os::utf8_from_path(path), "."};
  if (!path.has_filename() || !std::filesystem::is_directory(path.parent_path(), ec)) return std::nullopt;
  return DiffPlace{os::utf8_from_path(path.parent_path()), os::utf8_from_path(path.filename())};
}

}  // namespace

TextResult svn_checkout(std::string url, std::string dir, std::optional<std::string> username,
                        std::optional<std::string> password, std::optional<std::string> depth) {
  SvnCall call{.subcommand = "checkout", .options = {"--non-interactive"}};
  if (depth && !depth->empty()) {
    if (!is_supported_depth(*depth)) return std::unexpected(unsupported_depth(*depth));
    call.options.emplace_back("--depth");
    call.options.push_back(std::move(*depth));
  }
  if (auto refused = refuse_empty(dir); !refused) return std::unexpected(refused.error());
  call.operands = {literal_target(std::move(url))};
  call.destination = literal_local_path(std::move(dir));
  // Typed credentials are the only ones of this run: the stored pair would silently replace them.
  if (username && !username->empty()) call.credentials = Credentials{std::move(*username), std::move(password)};
  return run_svn_text(call);
}

TextResult svn_export(std::string src, std::string dst) {
  Args options = {"--non-interactive"};
  // svn refuses any existing destination; an empty folder (one just chosen for the export) is safe
  // to fill, whereas forcing into anything else would overwrite files.
  if (os::is_empty_folder(dst)) options.emplace_back("--force");
  return run_svn_text({.subcommand = "export",
                       .options = std::move(options),
                       .operands = {literal_target(std::move(src))},
                       .destination = literal_target(std::move(dst))});
}

TextResult svn_switch(std::string url, std::string path) {
  if (auto refused = refuse_empty(path); !refused) return std::unexpected(refused.error());
  return run_svn_text({.subcommand = "switch",
                       .options = {"--non-interactive", "--accept", "postpone"},
                       .operands = {literal_target(std::move(url)), literal_local_path(std::move(path))}});
}

TextResult svn_merge(std::string source, std::string path, std::optional<std::string> revisions, bool preview) {
  SvnCall call{.subcommand = "merge", .options = {"--non-interactive"}};
  if (preview) {
    call.options.emplace_back("--dry-run");
  } else {
    call.options.insert(call.options.end(), {"--accept", "postpone"});
  }
  if (revisions && !revisions->empty()) {
    if (revisions->front() == '-')
      return std::unexpected(common::format_template("Rango de revisiones no válido: {}", {*revisions}));
    call.options.emplace_back(revisions->find(':') != std::string::npos ? "-r" : "-c");
    call.options.push_back(std::move(*revisions));
  }
  if (auto refused = refuse_empty(path); !refused) return std::unexpected(refused.error());
  // svn merge peg-parses its target and then uses it as written, so no spelling of a folder whose
  // name holds an '@' reaches it intact ("a@b" is refused, "work/@5" would even read as a second
  // source). Such a folder becomes svn's current folder and the target ".".
  const std::string_view name = last_component(path);
  if (name.find('@') == std::string_view::npos) {
    call.operands = {literal_target(std::move(source)), std::move(path)};
    return run_svn_text(call);
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(os::path_from_utf8(path), ec)) {
    // A file keeps its own name as the target, which is safe unless svn would cut it at the start.
    if (!name.starts_with('@')) {
      call.operands = {literal_target(std::move(source)), std::move(path)};
      return run_svn_text(call);
    }
    return std::unexpected(common::format_template(
        "svn no puede fusionar en un archivo cuyo nombre empieza por '@': {}. No se ha ejecutado nada.", {path}));
  }
  if (!is_url(source)) source = absolute_text(source);
  call.operands = {literal_target(std::move(source)), "."};
  call.folder = absolute_text(path);
  return run_svn_text(call);
}

TextResult svn_set_depth(std::string path, std::string depth) {
  if (!is_supported_depth(depth)) return std::unexpected(unsupported_depth(depth));
  // An empty path would update the process's current folder.
  if (auto refused = detail::refuse_empty_targets({path}); !refused) return std::unexpected(refused.error());
  return run_svn_text({.subcommand = "update",
                       .options = {"--set-depth", std::move(depth), "--non-interactive"},
                       .operands = {literal_target(std::move(path))}});
}

namespace {

// A URL with a scheme: what svnmucc takes ("^/" is svn's own shorthand).
bool is_full_url(std::string_view target) { return is_url(target) && !target.starts_with("^/"); }

std::optional<std::string> last_changed_revision(const std::string& url) {
  auto revision = run_svn_text({.subcommand = "info",
                                .options = {"--show-item", "last-changed-revision", "--non-interactive"},
                                .operands = {literal_target(url)},
                                .kind = RunKind::query});
  if (!revision) return std::nullopt;
  const auto text = common::trim_white_space(*revision);
  if (text.empty()) return std::nullopt;  // no revision named: nothing to compare
  return std::string(text);
}

// svn copy onto a folder that exists copies the source into it. When `dst`/<source's name> now
// holds the copy just committed (that folder changed in the revision that changed `dst`), it was
// such a copy: it is deleted again with a revision of its own.
TextResult undo_copy_into_existing(const std::string& src, const std::string& dst, std::string output) {
  std::string nested = dst;
  while (nested.ends_with('/')) nested.pop_back();
  nested.append("/").append(last_component(src));
  const auto nested_revision = last_changed_revision(nested);
  if (!nested_revision) return output;  // not there: the copy made `dst` itself
  if (last_changed_revision(dst) != nested_revision) return output;
  auto undone = run_svn_text({.subcommand = "delete",
                              .options = {detail::message_option("Deshacer la copia de " + src + " dentro de " + dst),
                                          "--force-log", "--non-interactive"},
                              .operands = {literal_target(nested)}});
  if (!undone)
    return std::unexpected(common::format_template(
        "{} ya existía en el repositorio y svn copió {} dentro de ella, como {}. No se pudo deshacer esa copia: {} "
        "Bórrala a mano.",
        {dst, src, nested, undone.error()}));
  return std::unexpected(common::format_template(
      "{} ya existía en el repositorio: svn copió {} dentro de ella, como {}, y esa copia se ha deshecho. No se ha "
      "creado nada.",
      {dst, src, nested}));
}

}  // namespace

TextResult svn_copy(std::string src, std::string dst, std::string message, std::optional<std::string> rev) {
  if (rev && (rev->empty() || !std::ranges::all_of(*rev, [](char c) { return c >= '0' && c <= '9'; })))
    return std::unexpected(common::format_template("Revisión no válida: {}", {*rev}));
  const bool on_server = is_full_url(src) && is_full_url(dst);
  // svnmucc refuses an existing destination in the commit itself; it takes its URLs as written.
  if (on_server) {
    if (!detail::svnmucc_candidates().empty())
      return run_svn_text({.subcommand = "cp",
                           .options = {detail::message_option(std::move(message)), "--non-interactive"},
                           .leading_values = {rev ? *rev : std::string("HEAD")},
                           .operands = {std::move(src), std::move(dst)},
                           .program = Program::svnmucc});
  }
  // A peg revision after the literal target's '@': svn splits at the last '@'.
  std::string source = literal_target(src);
  if (rev) source += *rev;
  auto copied =
      run_svn_text({.subcommand = "copy",
                    .options = {detail::message_option(std::move(message)), "--force-log", "--non-interactive"},
                    .operands = {std::move(source), literal_target(dst)}});
  if (!copied || !on_server) return copied;
  return undo_copy_into_existing(src, dst, std::move(*copied));
}

TextResult svn_propset(std::string path, std::string name, std::string value) {
  return run_svn_text({.subcommand = "propset",
                       .leading_values = {std::move(name), std::move(value)},
                       .operands = {literal_target(std::move(path))}});
}

TextResult svn_propdel(std::string path, std::string name) {
  return run_svn_text(
      {.subcommand = "propdel", .leading_values = {std::move(name)}, .operands = {literal_target(std::move(path))}});
}

TextResult svn_apply_patch(std::string patch_file, std::string wc) {
  auto out = run_svn_text({.subcommand = "patch",
                           .leading_values = {literal_target(std::move(patch_file))},
                           .operands = {literal_target(std::move(wc))}});
  // svn exits with 0 when it skipped targets or rejected hunks; its lines name them.
  if (out && detail::patch_left_something_undone(*out))
    return std::unexpected("El patch no se aplicó entero; svn informa:\n" + std::move(*out));
  return out;
}

TextResult svn_create_patch(std::string target, std::string out_file) {
  if (auto refused = refuse_empty(target); !refused) return std::unexpected(refused.error());
  // The diff keeps svn's own bytes: a file in another encoding must reach the patch unchanged
  // for "svn patch" to apply it. A plain diff takes its target as written once the peg is split off.
  std::optional<std::string> folder;
  if (is_url(target)) {
    target = literal_target(std::move(target));
  } else if (auto place = diff_place(target)) {
    folder = std::move(place->folder);
    target = literal_local_path(std::move(place->operand));
  } else {
    target = literal_local_path(std::move(target));
  }
  auto diff = run_svn(
      {.subcommand = "diff", .operands = {std::move(target)}, .kind = RunKind::query, .folder = std::move(folder)});
  if (!diff) return std::unexpected(std::move(diff.error()));
  if (auto written = os::replace_file_contents(out_file, diff->out); !written)
    return std::unexpected(common::format_template("No se pudo escribir {}: {}", {out_file, written.error()}));
  return out_file;
}

}  // namespace velmo::svn

#include "svn/runner.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/common/text.hpp"
#include "platform/os/process.hpp"
#include "platform/os/utf8_path.hpp"
#include "svn/credential_scope.hpp"
#include "svn/pair_externals.hpp"
#include "svn/runner_internal.hpp"
#include "svn/runner_testing.hpp"

namespace velmo::svn {
namespace {

using os::ChildSpec;
using os::RunFailureKind;
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

constexpr std::chrono::milliseconds query_deadline = std::chrono::seconds(300);

// The values the back end keeps between commands: the pair with the server it was given for (the
// repositories of working copies are kept beside it, in credential_scope.cpp), and the shipped svn.
struct StoredPair {
  Credentials credentials;
  std::string server;  // url_server form; empty: the pair names no server and goes with no run
};
std::mutex credentials_mutex;
std::optional<StoredPair> stored_credentials;
std::mutex resource_svn_mutex;
std::optional<std::string> resource_svn_path;

std::mutex overrides_mutex;
std::optional<testing::RunnerOverrides> overrides;

std::optional<testing::RunnerOverrides> current_overrides() {
  std::lock_guard lock(overrides_mutex);
  return overrides;
}

// Read-only queries get a deadline; everything that changes something may take as long as it needs.
std::optional<std::chrono::milliseconds> deadline_for(const std::vector<std::string>& args,
                                                      const std::optional<testing::RunnerOverrides>& hooks) {
  static constexpr std::string_view queries[] = {"log", "cat", "list", "info", "diff", "blame", "status", "propget"};
  if (args.empty() || std::ranges::find(queries, std::string_view(args.front())) == std::end(queries))
    return std::nullopt;
  return hooks && hooks->deadline ? *hooks->deadline : query_deadline;
}

// svn reads the password from standard input up to the first line feed.
bool holds_line_feed(const std::optional<std::string>& password) {
  return password && password->find('\n') != std::string::npos;
}

constexpr std::string_view line_feed_text =
    "La contraseña contiene un salto de línea y no se puede pasar a svn. No se ha ejecutado nada.";

// Inserts the credential options just before "--" (after it svn would take them as targets) and
// hands the password over on standard input, never on the command line.
EmptyResult add_credentials(std::vector<std::string>& args, const Credentials& credentials,
                            std::optional<std::string>& stdin_data) {
  if (holds_line_feed(credentials.password)) return std::unexpected(std::string(line_feed_text));
  std::vector<std::string> options = {"--username", credentials.username};
  if (credentials.password) {
    options.emplace_back("--password-from-stdin");
    stdin_data = *credentials.password + "\n";
  }
  const auto at = std::ranges::find(args, std::string_view("--"));
  args.insert(at, std::make_move_iterator(options.begin()), std::make_move_iterator(options.end()));
  return {};
}

std::string timeout_text(std::chrono::milliseconds deadline) {
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(deadline).count();
  return common::format_template(
      "svn no respondió en {} segundos y se ha cerrado. ¿Es un objetivo enorme, como la raíz de un repositorio "
      "con miles de carpetas?",
      {std::to_string(seconds)});
}

// The value a child would see for `name`: the latest change to it, else our own environment.
std::optional<std::string> inherited(const EnvChanges& changes, std::string_view name) {
  for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
    if (change->first == name) return change->second;
  }
  if (const char* value = std::getenv(std::string(name).c_str())) return std::string(value);
  return std::nullopt;
}

bool names_utf8_codeset(std::string_view locale) {
  const auto dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string codeset(locale.substr(dot + 1, locale.find('@', dot) - dot - 1));
  std::ranges::transform(codeset, codeset.begin(), [](unsigned char c) { return std::tolower(c); });
  return codeset == "utf-8" || codeset == "utf8";
}

// svn converts every path and argument from the locale's character set: under "C" or a
// one-byte set any name it cannot hold fails (E000022), and one such unversioned file fails a
// status of the whole working copy. The character set alone becomes C.UTF-8; the language of
// svn's messages stays as inherited.
void add_utf8_character_set(EnvChanges& env) {
#ifndef _WIN32
  const auto given = [&](std::string_view name) {
    auto value = inherited(env, name);
    return value && !value->empty() ? value : std::nullopt;
  };
  const auto all = given("LC_ALL");
  const auto ctype = all ? all : given("LC_CTYPE") ? given("LC_CTYPE") : given("LANG");
  if (ctype && names_utf8_codeset(*ctype)) return;
  if (all) {
    // LC_ALL would override LC_CTYPE: its value goes to every other category instead.
    env.emplace_back("LC_ALL", std::nullopt);
    for (const char* category : {"LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME"})
      env.emplace_back(category, *all);
  }
  env.emplace_back("LC_CTYPE", "C.UTF-8");
#else
  (void)env;
#endif
}

// A child ended by a signal never finished: what it changed may be half written in the working copy,
// and a commit may already stand on the server although svn could not say so.
std::string signal_text(int signal, std::string err) {
  std::string text = common::format_template(
      "svn terminó por la señal {} antes de acabar. La operación puede haber quedado a medias, o estar ya "
      "hecha en el servidor: ejecuta Cleanup y después Update.",
      {std::to_string(signal)});
  if (!common::is_blank(err)) text.append("\n").append(err);
  return text;
}

// What Windows cannot start at all, said before anything ran: a command line past its length
// (paths the --targets file cannot carry stay on it), or a current folder past its own.
std::optional<std::string> refusal_before_start(RunFailureKind kind, const std::optional<std::string>& folder) {
  if (kind == RunFailureKind::command_line_too_long)
    return std::string(
        "La orden para svn no cabe en una línea de órdenes de Windows (32.767 caracteres como máximo): hay "
        "demasiadas rutas que no se pueden pasar en la lista de rutas. Selecciona menos. No se ha ejecutado nada.");
  if (kind == RunFailureKind::folder_too_long)
    return common::format_template(
        "Windows no puede usar {} como carpeta de trabajo de svn: su ruta pasa de 258 caracteres. Muévela a una "
        "ruta más corta. No se ha ejecutado nada.",
        {folder.value_or("")});
  return std::nullopt;
}

ChildSpec child_for(const std::string& program, const std::vector<std::string>& args, const EnvChanges& env,
                    const std::optional<std::string>& stdin_data, const std::optional<std::string>& folder = {}) {
  ChildSpec child;
  child.program = program;
  child.args = args;
  child.env = env;
  child.stdin_data = stdin_data;
  child.folder = folder;
  return child;
}

// The stored pair, when this run may carry it (see credential_scope.hpp). The lock is held only to
// copy the pair: finding a working copy's repository may run svn.
std::optional<StoredPair> stored_pair_for(const std::vector<std::string>& args,
                                          const std::optional<std::string>& folder, detail::OperandReader reader) {
  std::optional<StoredPair> pair;
  {
    std::lock_guard lock(credentials_mutex);
    pair = stored_credentials;
  }
  if (!pair || !detail::run_may_carry_pair(pair->server, args, folder, reader)) return std::nullopt;
  return pair;
}

// After a switch, relocate or checkout the repositories kept for its working copies are found again.
struct ForgetChangedRepositories {
  const std::vector<std::string>& args;
  const std::optional<std::string>& folder;
  ~ForgetChangedRepositories() { detail::forget_changed_repositories(args, folder); }
};

// The main runner. `typed` replaces the stored pair for this run; svn would take the last
// "--username" given, so the two are never combined.
// A run that exited with 0: both streams' bytes, undecoded.
// With an output limit, a run ended there comes back as it is (output_limit_reached set).
Result<os::CapturedOutput> run_svn_captured(std::vector<std::string> args, std::optional<Credentials> typed,
                                            const std::optional<std::string>& folder = {},
                                            std::optional<size_t> output_limit = {},
                                            const std::vector<std::string>& programs = svn_candidates(),
                                            detail::OperandReader reader = detail::OperandReader::svn);

// A run that carries the stored pair and could fetch externals: without them first, then with them
// only as pair_externals.hpp allows; what that step answers follows svn's own output.
Result<os::CapturedOutput> run_keeping_externals_to_server(const std::vector<std::string>& args, const StoredPair& pair,
                                                           const std::optional<std::string>& folder) {
  auto first = run_svn_captured(detail::ignoring_externals(args), pair.credentials, folder);
  if (!first) return first;
  const detail::RunWithPair with_pair = [&](std::vector<std::string> more) -> Result<std::string> {
    auto run = run_svn_captured(std::move(more), pair.credentials, folder);
    if (!run) return std::unexpected(std::move(run.error()));
    return std::move(run->out);
  };
  auto externals = detail::fetch_externals_on_server(args, pair.server, with_pair);
  if (!externals) return std::unexpected(std::move(externals.error()));
  if (!first->out.empty() && !first->out.ends_with('\n') && !externals->empty()) first->out.push_back('\n');
  first->out += *externals;
  return first;
}

Result<os::CapturedOutput> run_svn_captured(std::vector<std::string> args, std::optional<Credentials> typed,
                                            const std::optional<std::string>& folder,
                                            std::optional<size_t> output_limit,
                                            const std::vector<std::string>& programs, detail::OperandReader reader) {
  const auto hooks = current_overrides();
  const auto deadline = deadline_for(args, hooks);
  std::optional<std::string> stdin_data;
  if (!args.empty() && !args.front().starts_with('-')) {
    std::optional<Credentials> credentials = std::move(typed);
    if (!credentials) {
      auto pair = stored_pair_for(args, folder, reader);
      if (pair && reader == detail::OperandReader::svn && detail::fetches_externals(args))
        return run_keeping_externals_to_server(args, *pair, folder);
      if (pair) credentials = std::move(pair->credentials);
    }
    if (credentials) {
      if (auto added = add_credentials(args, *credentials, stdin_data); !added) return std::unexpected(added.error());
    }
  }
  EnvChanges env = hooks ? hooks->env : EnvChanges{};
  add_utf8_character_set(env);
  const ForgetChangedRepositories forget_after{args, folder};
  for (const auto& program : programs) {
    auto child = child_for(program, args, env, stdin_data, folder);
    child.output_limit = output_limit;
    auto run = os::output_with_timeout(child, deadline);
    if (!run) {
      if (run.error().kind == RunFailureKind::not_found) continue;
      if (run.error().kind == RunFailureKind::timed_out) return std::unexpected(timeout_text(*deadline));
      if (auto refused = refusal_before_start(run.error().kind, folder)) return std::unexpected(std::move(*refused));
      return std::unexpected(common::format_template("No se pudo ejecutar 'svn' ({}).", {run.error().text}));
    }
    if (run->exit_code == 0 || run->output_limit_reached) return std::move(*run);
    std::string err = common::decode_utf8_lossy(std::move(run->err));
    if (run->signal) return std::unexpected(signal_text(*run->signal, std::move(err)));
    if (!common::is_blank(err)) return std::unexpected(std::move(err));
    return std::unexpected(
        common::format_template("svn falló (código {})", {std::to_string(static_cast<int32_t>(run->exit_code))}));
  }
  return std::unexpected(std::string("No se encontró 'svn'. Instálalo (o reinicia la app si acabas de instalarlo)."));
}

Result<std::string> run_svn_stdout(std::vector<std::string> args, std::optional<Credentials> typed,
                                   const std::optional<std::string>& folder = {}) {
  auto run = run_svn_captured(std::move(args), std::move(typed), folder);
  if (!run) return std::unexpected(std::move(run.error()));
  return std::move(run->out);
}

std::string join_with_spaces(const std::vector<std::string>& args) {
  std::string joined;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += args[i];
  }
  return joined;
}

}  // namespace

namespace detail {
Result<std::string> run_svn_bytes(std::vector<std::string> args, const std::optional<std::string>& folder) {
  return run_svn_stdout(std::move(args), std::nullopt, folder);
}

Result<std::optional<std::string>> run_svn_bytes_within(std::vector<std::string> args, size_t limit) {
  auto run = run_svn_captured(std::move(args), std::nullopt, {}, limit);
  if (!run) return std::unexpected(std::move(run.error()));
  if (run->output_limit_reached) return std::optional<std::string>();
  return std::optional<std::string>(std::move(run->out));
}

Result<OutputAndWarnings> run_svn_with_warnings(std::vector<std::string> args) {
  auto run = run_svn_captured(std::move(args), std::nullopt);
  if (!run) return std::unexpected(std::move(run.error()));
  return OutputAndWarnings{common::decode_utf8_lossy(std::move(run->out)),
                           common::decode_utf8_lossy(std::move(run->err))};
}

TextResult run_svn_in(std::vector<std::string> args, const std::string& folder) {
  auto out = run_svn_stdout(std::move(args), std::nullopt, folder);
  if (!out) return out;
  return common::decode_utf8_lossy(std::move(*out));
}

std::vector<std::string> svnmucc_candidates() {
  if (auto hooks = current_overrides(); hooks && hooks->candidates) return hooks->svnmucc_candidates;
#ifdef _WIN32
  constexpr const char* program = "svnmucc.exe";
#else
  constexpr const char* program = "svnmucc";
#endif
  std::vector<std::string> found;
  {
    std::lock_guard lock(resource_svn_mutex);
    if (resource_svn_path) {
      const auto beside = os::path_from_utf8(*resource_svn_path).parent_path() / program;
      std::error_code ec;
      if (std::filesystem::is_regular_file(beside, ec)) found.push_back(os::utf8_from_path(beside));
    }
  }
  if (auto searched = os::find_program("svnmucc")) found.push_back(std::move(*searched));
  return found;
}

TextResult run_svnmucc(std::vector<std::string> args, const std::vector<std::string>& programs) {
  auto run =
      run_svn_captured(std::move(args), std::nullopt, std::nullopt, std::nullopt, programs, OperandReader::svnmucc);
  if (!run) return std::unexpected(std::move(run.error()));
  return common::decode_utf8_lossy(std::move(run->out));
}
}  // namespace detail

TextResult run_svn(std::vector<std::string> args) {
  auto out = run_svn_stdout(std::move(args), std::nullopt);
  if (!out) return out;
  return common::decode_utf8_lossy(std::move(*out));
}

TextResult run_svn_with_credentials(std::vector<std::string> args, Credentials typed) {
  auto out = run_svn_stdout(std::move(args), std::move(typed));
  if (!out) return out;
  return common::decode_utf8_lossy(std::move(*out));
}

TextResult run_svn_c_locale(std::vector<std::string> args) {
  const auto hooks = current_overrides();
  EnvChanges env = hooks ? hooks->env : EnvChanges{};
  // C.UTF-8 rather than plain C: under C svn mangles non-ASCII realms and user names. LANGUAGE would
  // still translate the field names the listing parser looks for.
  env.emplace_back("LC_ALL", "C.UTF-8");
  env.emplace_back("LANG", "C.UTF-8");
  env.emplace_back("LANGUAGE", std::nullopt);
  for (const auto& program : svn_candidates()) {
    auto run = os::output_with_timeout(child_for(program, args, env, std::nullopt), std::nullopt);
    if (!run) continue;
    if (run->exit_code == 0) return common::decode_utf8_lossy(std::move(run->out));
    const std::string err = common::decode_utf8_lossy(std::move(run->err));
    const auto trimmed = common::trim_white_space(err);
    if (!trimmed.empty()) return std::unexpected(std::string(trimmed));
    return std::unexpected(common::format_template("svn {} falló", {join_with_spaces(args)}));
  }
  return std::unexpected(std::string("No se encontró el ejecutable 'svn'."));
}

std::vector<std::string> svn_candidates() {
  if (auto hooks = current_overrides(); hooks && hooks->candidates) return *hooks->candidates;
  std::vector<std::string> candidates;
  {
    std::lock_guard lock(resource_svn_mutex);
    if (resource_svn_path) candidates.push_back(*resource_svn_path);
  }
  candidates.emplace_back("svn");
  return candidates;
}

void register_resource_svn(const std::string& resource_folder) {
#ifdef _WIN32
  constexpr const char* program = "svn.exe";
#else
  constexpr const char* program = "svn";
#endif
  const auto path = os::path_from_utf8(resource_folder) / "resources" / "svn" / "bin" / program;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  std::lock_guard lock(resource_svn_mutex);
  if (!resource_svn_path) resource_svn_path = os::utf8_from_path(path);
}

EmptyResult svn_set_credentials(std::string username, std::string password, std::string_view server) {
  // Refused here rather than at every later run, and the pair stored before stays.
  if (!username.empty() && holds_line_feed(password)) return std::unexpected(std::string(line_feed_text));
  std::string pair_server = detail::url_server(server).value_or("");
  std::lock_guard lock(credentials_mutex);
  if (username.empty())
    stored_credentials.reset();
  else
    stored_credentials = StoredPair{Credentials{std::move(username), std::move(password)}, std::move(pair_server)};
  return {};
}

TextResult svn_check() {
  auto version = run_svn({"--version", "--quiet"});
  if (!version) return version;
  return std::string(common::trim_white_space(*version));
}

namespace testing {
void set_runner_overrides(RunnerOverrides replacement) {
  std::lock_guard lock(overrides_mutex);
  overrides = std::move(replacement);
}
void clear_runner_overrides() {
  std::lock_guard lock(overrides_mutex);
  overrides.reset();
}
void forget_resource_svn() {
  std::lock_guard lock(resource_svn_mutex);
  resource_svn_path.reset();
}
}  // namespace testing

}  // namespace velmo::svn

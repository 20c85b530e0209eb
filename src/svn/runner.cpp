#include "svn/runner.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "common/text.hpp"
#include "os/process.hpp"
#include "os/utf8_path.hpp"
#include "svn/credential_scope.hpp"
#include "svn/pair_externals.hpp"
#include "svn/operands.hpp"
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
std::optional<std::chrono::milliseconds> deadline_for(const SvnCall& call,
                                                      const std::optional<testing::RunnerOverrides>& hooks) {
  if (call.kind != RunKind::query) return std::nullopt;
  return hooks && hooks->deadline ? *hooks->deadline : query_deadline;
}

// svn reads the password from standard input up to the first line feed.
bool holds_line_feed(const std::optional<std::string>& password) {
  return password && password->find('\n') != std::string::npos;
}

constexpr std::string_view line_feed_text =
    "La contraseña contiene un salto de línea y no se puede pasar a svn. No se ha ejecutado nada.";

// The credential options (they go before "--": after it svn would take them as targets); the
// password is handed over on standard input, never on the command line.
EmptyResult add_credentials(std::vector<std::string>& args, const Credentials& credentials,
                            std::optional<std::string>& stdin_data) {
  if (holds_line_feed(credentials.password)) return std::unexpected(std::string(line_feed_text));
  args.insert(args.end(), {"--username", credentials.username});
  if (credentials.password) {
    args.emplace_back("--password-from-stdin");
    stdin_data = *credentials.password + "\n";
  }
  return {};
}

bool has_operands(const SvnCall& call) {
  return !call.leading_values.empty() || !call.operands.empty() || !call.targets.empty() || call.destination;
}

// Appends "--" and the call's operands in their order; the targets are those left on the command line.
void append_operands(std::vector<std::string>& args, const SvnCall& call, std::vector<std::string> targets) {
  if (!has_operands(call)) return;
  args.reserve(args.size() + call.leading_values.size() + call.operands.size() + targets.size() + 2);
  args.emplace_back("--");
  args.insert(args.end(), call.leading_values.begin(), call.leading_values.end());
  args.insert(args.end(), call.operands.begin(), call.operands.end());
  args.insert(args.end(), std::make_move_iterator(targets.begin()), std::make_move_iterator(targets.end()));
  if (call.destination) args.push_back(*call.destination);
}

std::vector<std::string> subcommand_and_options(const SvnCall& call) {
  std::vector<std::string> args;
  if (!call.subcommand.empty()) args.push_back(call.subcommand);
  args.insert(args.end(), call.options.begin(), call.options.end());
  return args;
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
std::optional<StoredPair> stored_pair_for(const SvnCall& call) {
  std::optional<StoredPair> pair;
  {
    std::lock_guard lock(credentials_mutex);
    pair = stored_credentials;
  }
  if (!pair || !detail::run_may_carry_pair(pair->server, call)) return std::nullopt;
  return pair;
}

// After a switch, relocate or checkout the repositories kept for its working copies are found again.
struct ForgetChangedRepositories {
  const SvnCall& call;
  ~ForgetChangedRepositories() { detail::forget_changed_repositories(call); }
};

std::vector<std::string> programs_for(const SvnCall& call) {
  return call.program == Program::svnmucc ? detail::svnmucc_candidates() : svn_candidates();
}

// One start of the call with these credentials (none: without any), and "--ignore-externals" when
// asked. A run that exited with 0: both streams' bytes, undecoded. With an output limit, a run
// ended there comes back as it is (output_limit_reached set).
Result<os::CapturedOutput> run_once(const SvnCall& call, const std::optional<Credentials>& credentials,
                                    bool ignore_externals = false) {
  const auto hooks = current_overrides();
  const auto deadline = deadline_for(call, hooks);
  auto targets = detail::place_targets(call.targets);
  if (!targets) return std::unexpected(std::move(targets.error()));
  std::vector<std::string> args = subcommand_and_options(call);
  if (targets->file) args.insert(args.end(), {"--targets", targets->file->path()});
  if (ignore_externals) args.emplace_back("--ignore-externals");
  std::optional<std::string> stdin_data;
  if (credentials) {
    if (auto added = add_credentials(args, *credentials, stdin_data); !added) return std::unexpected(added.error());
  }
  append_operands(args, call, std::move(targets->on_command_line));
  EnvChanges env = hooks ? hooks->env : EnvChanges{};
  add_utf8_character_set(env);
  const ForgetChangedRepositories forget_after{call};
  for (const auto& program : programs_for(call)) {
    auto child = child_for(program, args, env, stdin_data, call.folder);
    child.output_limit = call.output_limit;
    auto run = os::output_with_timeout(child, deadline);
    if (!run) {
      if (run.error().kind == RunFailureKind::not_found) continue;
      if (run.error().kind == RunFailureKind::timed_out) return std::unexpected(timeout_text(*deadline));
      if (auto refused = refusal_before_start(run.error().kind, call.folder))
        return std::unexpected(std::move(*refused));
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

// A run that carries the stored pair and could fetch externals: without them first, then with them
// only as pair_externals.hpp allows; what that step answers follows svn's own output.
Result<os::CapturedOutput> run_keeping_externals_to_server(const SvnCall& call, const StoredPair& pair) {
  auto first = run_once(call, pair.credentials, true);
  if (!first) return first;
  const detail::RunWithPair with_pair = [&](SvnCall more) -> Result<std::string> {
    more.folder = call.folder;
    auto run = run_once(more, pair.credentials);
    if (!run) return std::unexpected(std::move(run.error()));
    return std::move(run->out);
  };
  auto externals = detail::fetch_externals_on_server(call, pair.server, with_pair);
  if (!externals) return std::unexpected(std::move(externals.error()));
  if (!first->out.empty() && !first->out.ends_with('\n') && !externals->empty()) first->out.push_back('\n');
  first->out += *externals;
  return first;
}

// The main runner. Typed credentials replace the stored pair for this run; svn would take the last
// "--username" given, so the two are never combined.
Result<os::CapturedOutput> run_with_credential_rule(const SvnCall& call) {
  if (call.subcommand.empty()) return run_once(call, std::nullopt);
  if (call.credentials) return run_once(call, call.credentials);
  auto pair = stored_pair_for(call);
  if (!pair) return run_once(call, std::nullopt);
  if (call.program == Program::svn && detail::fetches_externals(call))
    return run_keeping_externals_to_server(call, *pair);
  return run_once(call, pair->credentials);
}

std::string join_with_spaces(const std::vector<std::string>& args) {
  std::string joined;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += args[i];
  }
  return joined;
}

// A listing read by its English field names: C.UTF-8 rather than plain C, since under C svn mangles
// non-ASCII realms and user names, and without LANGUAGE, which would still translate the field
// names. No credentials, no deadline; a candidate that cannot be started is passed over.
Result<SvnOutput> run_in_c_locale(const SvnCall& call) {
  const auto hooks = current_overrides();
  EnvChanges env = hooks ? hooks->env : EnvChanges{};
  env.emplace_back("LC_ALL", "C.UTF-8");
  env.emplace_back("LANG", "C.UTF-8");
  env.emplace_back("LANGUAGE", std::nullopt);
  std::vector<std::string> args = subcommand_and_options(call);
  append_operands(args, call, call.targets);
  for (const auto& program : programs_for(call)) {
    auto run = os::output_with_timeout(child_for(program, args, env, std::nullopt, call.folder), std::nullopt);
    if (!run) continue;
    if (run->exit_code == 0) return SvnOutput{std::move(run->out), std::move(run->err), false};
    const std::string err = common::decode_utf8_lossy(std::move(run->err));
    const auto trimmed = common::trim_white_space(err);
    if (!trimmed.empty()) return std::unexpected(std::string(trimmed));
    return std::unexpected(common::format_template("svn {} falló", {join_with_spaces(args)}));
  }
  return std::unexpected(std::string("No se encontró el ejecutable 'svn'."));
}

}  // namespace

Result<SvnOutput> run_svn(const SvnCall& call) {
  if (call.c_locale) return run_in_c_locale(call);
  auto run = run_with_credential_rule(call);
  if (!run) return std::unexpected(std::move(run.error()));
  return SvnOutput{std::move(run->out), std::move(run->err), run->output_limit_reached};
}

TextResult run_svn_text(const SvnCall& call) {
  auto run = run_svn(call);
  if (!run) return std::unexpected(std::move(run.error()));
  return common::decode_utf8_lossy(std::move(run->out));
}

namespace detail {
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

}  // namespace detail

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
  auto version = run_svn_text({.options = {"--version", "--quiet"}});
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

#include "svn/credential_scope.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include "common/text.hpp"
#include "os/fs_files.hpp"
#include "os/utf8_path.hpp"
#include "svn/arguments.hpp"
#include "svn/runner.hpp"

namespace velmo::svn::detail {
namespace {

namespace fs = std::filesystem;

std::string_view default_port(std::string_view scheme) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> ports = {
      {{"svn", "3690"}, {"http", "80"}, {"https", "443"}, {"svn+ssh", "22"}}};
  for (const auto& [name, port] : ports) {
    if (name == scheme) return port;
  }
  return {};
}

// Hexadecimal groups and colons, the last group possibly a dotted IPv4 address ("::ffff:1.2.3.4").
bool is_ipv6_address(std::string_view text) {
  if (text.find(':') == std::string_view::npos) return false;
  const size_t last_colon = text.rfind(':');
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!(hex || c == ':' || (c == '.' && i > last_colon))) return false;
  }
  return true;
}

// The operand as svn reads it once the peg revision is split off: svn cuts at the last '@' that no
// separator follows ("a@2x.png@" is "a@2x.png", "work/@types/." stays whole).
std::string_view without_peg(std::string_view operand) {
  const size_t at = operand.rfind('@');
  if (at == std::string_view::npos) return operand;
  if (std::any_of(operand.begin() + static_cast<std::ptrdiff_t>(at), operand.end(), is_path_separator)) return operand;
  return operand.substr(0, at);
}

fs::path absolute_local(std::string_view text, const std::optional<std::string>& folder) {
  fs::path path = os::path_from_utf8(text);
  if (folder && path.is_relative()) path = os::path_from_utf8(*folder) / path;
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = std::move(path);
  absolute = absolute.lexically_normal();
  if (absolute.filename().empty() && absolute.has_relative_path()) absolute = absolute.parent_path();
  return absolute;
}

// The nearest folder at or above `path` that holds .svn/wc.db, found the way svn finds it.
std::optional<fs::path> working_copy_root(fs::path path) {
  std::error_code ec;
  while (true) {
    if (fs::is_regular_file(path / ".svn" / "wc.db", ec)) return path;
    fs::path parent = path.parent_path();
    if (parent == path || parent.empty()) return std::nullopt;
    path = std::move(parent);
  }
}

fs::path through_links(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path : resolved;
}

// The working copies svn may take a local path (absolute, tidied) for. svn opens the path where
// its links lead, so the longest existing prefix is resolved before walking up: a link to a folder
// inside another working copy is that working copy's. When the path itself is a link, the working
// copy that holds the link (where a versioned link lives) counts as well.
std::vector<fs::path> working_copy_roots_of(const fs::path& path) {
  std::vector<fs::path> roots;
  const auto add = [&](const fs::path& from) {
    auto root = working_copy_root(from);
    if (root && std::ranges::find(roots, *root) == roots.end()) roots.push_back(std::move(*root));
  };
  std::error_code ec;
  const bool is_link = fs::is_symlink(path, ec);
  if (is_link && path.has_parent_path()) add(through_links(path.parent_path()) / path.filename());
  add(through_links(path));
  return roots;
}

bool lies_in(const fs::path& path, const fs::path& folder) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

// The server of each working copy's repository, by working-copy root, kept while the working copy's
// .svn/wc.db is the same file unchanged: a relocate or a new checkout in that folder, made outside
// Velmo too, rewrites or replaces it. Bounded: when full, the root used longest ago makes room. Its
// lock is never held while svn runs.
class RepositoryRoots {
 public:
  struct Found {
    std::optional<std::string> server;  // no value: the repository names no server (file://)
  };

  std::optional<Found> server_of(const fs::path& root) {
    const std::string key = os::utf8_from_path(root);
    // Taken before the lookup, so that a change while svn runs is seen by the next call.
    const auto stamp = os::file_stamp(root / ".svn" / "wc.db");
    {
      std::lock_guard lock(mutex_);
      if (auto* entry = find(key); entry && stamp && entry->stamp == stamp) {
        entry->last_use = ++clock_;
        return Found{entry->server};
      }
    }
    auto url = run_svn_text({.subcommand = "info",
                             .options = {"--show-item", "repos-root-url", "--non-interactive"},
                             .operands = {key + "@"},
                             .c_locale = true});
    if (!url) return std::nullopt;
    Found found{url_server(common::trim_white_space(*url))};
    std::lock_guard lock(mutex_);
    if (auto* entry = find(key)) {
      entry->server = found.server;
      entry->stamp = stamp;
      entry->last_use = ++clock_;
    } else {
      if (entries_.size() >= testing::kept_roots_limit)
        entries_.erase(std::ranges::min_element(entries_, {}, &Entry::last_use));
      entries_.push_back({key, found.server, stamp, ++clock_});
    }
    return found;
  }

  // Forgets every root at or inside `path`, and the root `path` lies in.
  void forget(const fs::path& path, const std::optional<fs::path>& root) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& entry) {
      const fs::path kept = os::path_from_utf8(entry.root);
      return lies_in(kept, path) || (root && kept == *root);
    });
  }

  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

  std::size_t size() {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  struct Entry {
    std::string root;
    std::optional<std::string> server;
    std::optional<os::FileStamp> stamp;  // of .svn/wc.db when the server was found
    std::uint64_t last_use = 0;
  };
  Entry* find(const std::string& key) {
    auto it = std::ranges::find(entries_, key, &Entry::root);
    return it == entries_.end() ? nullptr : &*it;
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
};

RepositoryRoots& repository_roots() {
  static RepositoryRoots roots;
  return roots;
}

// Whether every working copy that `local` may lie in belongs to a repository on `server`.
bool working_copy_on(std::string_view server, const fs::path& local) {
  const auto roots = working_copy_roots_of(local);
  if (roots.empty()) return false;
  return std::ranges::all_of(roots, [&](const fs::path& root) {
    const auto found = repository_roots().server_of(root);
    return found && found->server == server;
  });
}

// Every operand after "--", in the order of the command line.
std::vector<std::string_view> every_operand(const SvnCall& call) {
  std::vector<std::string_view> all;
  all.reserve(call.leading_values.size() + call.operands.size() + call.targets.size() + 1);
  for (const auto* list : {&call.leading_values, &call.operands, &call.targets})
    all.insert(all.end(), list->begin(), list->end());
  if (call.destination) all.emplace_back(*call.destination);
  return all;
}

// Forgets the roots kept for the working copies `path` may lie in or hold.
void forget_around(const fs::path& path) {
  for (const auto& root : working_copy_roots_of(path)) repository_roots().forget(path, root);
  repository_roots().forget(through_links(path), std::nullopt);
}

}  // namespace

std::optional<std::string> url_server(std::string_view url) {
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos || url.starts_with("^/") || !is_url(url)) return std::nullopt;
  const std::string scheme = common::ascii_lower(url.substr(0, sep));
  if (scheme == "file") return std::nullopt;
  std::string_view authority = url.substr(sep + 3);
  authority = authority.substr(0, std::min(authority.find_first_of("/?#"), authority.size()));
  // Like svn, the last '@' ends the user part.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    // Anything else in brackets ("[1.2.3.4]", "[v1.x]") svn may read past: after a user part, a
    // '?' or '#' before a later '@' makes it take the host after that '@'.
    if (!is_ipv6_address(host.substr(1, host.size() - 2))) return std::nullopt;
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
    if (!rest.empty()) port = rest.substr(1);
  } else if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty() || host == "[]") return std::nullopt;
  std::string port_text;
  if (port.empty()) {
    port_text = default_port(scheme);
  } else {
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (error != std::errc() || end != port.data() + port.size() || number > 65535) return std::nullopt;
    port_text = std::to_string(number);
  }
  std::string server = scheme + "://" + common::ascii_lower(host);
  if (!port_text.empty()) server += ":" + port_text;
  return server;
}

bool run_may_carry_pair(std::string_view server, const SvnCall& call) {
  if (server.empty() || call.subcommand.empty()) return false;
  // svnmucc takes its URLs as written; svn cuts a peg revision off each operand first.
  const auto as_read = [&](std::string_view operand) {
    return call.program == Program::svnmucc ? operand : without_peg(operand);
  };
  // The operands a server may be contacted for, in the order of the command line. A checkout's
  // destination is a folder unless svn takes it for a URL: then it checks out every URL.
  std::vector<std::string_view> looked_at(call.operands.begin(), call.operands.end());
  looked_at.insert(looked_at.end(), call.targets.begin(), call.targets.end());
  if (call.destination && call.subcommand == "checkout" && is_url(without_peg(*call.destination)))
    looked_at.emplace_back(*call.destination);
  if (looked_at.empty()) return false;
  // svn reads "^/" against the repository of the run's first working-copy operand (a merge's
  // target, a switch's path), and only without one against the folder it runs in.
  std::vector<std::string_view> in_order(call.operands.begin(), call.operands.end());
  in_order.insert(in_order.end(), call.targets.begin(), call.targets.end());
  if (call.destination) in_order.emplace_back(*call.destination);
  fs::path relative_base = absolute_local(".", call.folder);
  const auto local_operand = std::ranges::find_if(in_order, [&](std::string_view operand) {
    const auto text = as_read(operand);
    return !text.empty() && !is_url(text);
  });
  if (local_operand != in_order.end()) relative_base = absolute_local(as_read(*local_operand), call.folder);
  for (const auto operand : looked_at) {
    const std::string_view target = as_read(operand);
    if (target.empty()) return false;
    if (target.starts_with("^/")) {
      if (call.program == Program::svnmucc || !working_copy_on(server, relative_base)) return false;
    } else if (is_url(target)) {
      if (url_server(target) != server) return false;
    } else if (!working_copy_on(server, absolute_local(target, call.folder))) {
      return false;
    }
  }
  return true;
}

void forget_changed_repositories(const SvnCall& call) {
  static constexpr std::array<std::string_view, 3> changing = {"switch", "relocate", "checkout"};
  if (std::ranges::find(changing, std::string_view(call.subcommand)) == changing.end()) return;
  bool local_operand = false;
  for (const auto operand : every_operand(call)) {
    const std::string_view text = without_peg(operand);
    if (is_url(text)) continue;
    local_operand = true;
    forget_around(absolute_local(text, call.folder));
  }
  // Without a path, switch and relocate work on the folder svn runs in.
  if (!local_operand) forget_around(absolute_local(".", call.folder));
}

namespace testing {
void forget_repository_roots() { repository_roots().clear(); }
std::size_t kept_repository_roots() { return repository_roots().size(); }
}  // namespace testing

}  // namespace velmo::svn::detail

/*
 * Implements the test helpers: a temp folder that deletes itself, writers for files, links,
 * sockets and whole trees, a snapshot that turns a tree into a map from relative path to "folder",
 * "file: BYTES", "link -> TARGET" or "other", and an svn working copy driven through the shell.
 * SameTree compares two such maps, and split_entry parses those same prefixes back out to describe
 * each difference. Every svn call goes through quote and run, and run throws whenever the command
 * exits nonzero.
 */
#include "tree.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <pugixml.hpp>

namespace wp_test {

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable string passed
  // through data().
  std::string pattern = (fs::temp_directory_path() / "velmo-wp-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Only the error_code overloads are used, so the destructor never throws; a failing iterator
  // just ends the loop and remove_all still runs.
  std::error_code ec;
  // Folders made read-only by a test must become writable again to be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Links are skipped because fs::permissions follows them and would change a target outside the
    // folder.
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

void write_file(const fs::path& root, const std::string& relative, const std::string& content) {
  const fs::path path = root / relative;
  fs::create_directories(path.parent_path());
  // Binary mode with truncation writes exactly the given bytes, with no newline translation.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // The stream state is checked only after writing, so a failed open or a failed write both throw
  // here.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_tree(const fs::path& root, const std::map<std::string, std::string>& files) {
  fs::create_directories(root);
  for (const auto& [relative, content] : files) {
    // A key such as "empty/" makes a folder, and its content is ignored.
    if (!relative.empty() && relative.back() == '/') {
      fs::create_directories(root / relative);
    } else {
      write_file(root, relative, content);
    }
  }
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void make_link(const fs::path& target, const fs::path& link) {
  fs::create_directories(link.parent_path());
  fs::create_symlink(target, link);
}

void make_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::strcpy(address.sun_path, path.c_str());
  // The socket is closed before the result is checked, so it is closed on both paths; the bound
  // file stays on disk.
  const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::close(fd);
  if (bound != 0) throw std::runtime_error("cannot bind " + path.string());
}

Picture snapshot(const fs::path& root) {
  Picture picture;
  // The iterator does not follow folder links by default, so a linked folder shows up once, as a
  // link entry.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    // generic_string uses '/', so keys match the test maps, e.g. "src/same-0.php".
    const std::string relative = fs::relative(it->path(), root).generic_string();
    // The link test comes first because is_directory and is_regular_file follow links; without it,
    // a link to a folder would be recorded as "folder".
    if (it->is_symlink()) {
      picture[relative] = "link -> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      picture[relative] = "folder";
    } else if (it->is_regular_file()) {
      picture[relative] = "file: " + read_file(it->path());
    } else {
      picture[relative] = "other";  // a socket or a pipe has no bytes to read
    }
  }
  return picture;
}

namespace {

// An entry of a picture split into its kind and what follows it (bytes of a file, target of a link).
struct Entry {
  std::string_view kind;
  std::string_view content;
};

// Examples: "file: abc" gives ("file", "abc"), "link -> /x" gives ("link", "/x"), and "folder"
// gives ("folder", "") with the whole value as its kind.
Entry split_entry(std::string_view value) {
  for (const std::string_view kind : {"file", "link"}) {
    const std::string_view separator = kind == "file" ? ": " : " -> ";
    if (value.starts_with(kind) && value.substr(kind.size()).starts_with(separator)) {
      return {kind, value.substr(kind.size() + separator.size())};
    }
  }
  return {value, {}};
}

// Contents up to this length are shown whole; a longer one by its size and first bytes.
constexpr size_t shown_length = 60;

// A 100-byte content is shown as its first 30 bytes quoted, then "... (100 bytes)".
std::string shown(std::string_view content) {
  if (content.size() <= shown_length) return ::testing::PrintToString(std::string(content));
  return ::testing::PrintToString(std::string(content.substr(0, shown_length / 2))) + "... (" +
         std::to_string(content.size()) + " bytes)";
}

std::string shown_entry(const std::string& value) {
  const Entry entry = split_entry(value);
  // A kind equal to the whole value means no prefix matched, as for "folder" or "other", so the
  // value is shown as it stands.
  return entry.kind == value ? value : std::string(entry.kind) + " " + shown(entry.content);
}

std::string shown_difference(const std::string& a, const std::string& b) {
  const Entry ea = split_entry(a);
  const Entry eb = split_entry(b);
  // Different kinds, or two short contents, are shown whole; otherwise only the sizes and the
  // offset of the first unequal byte are given, and if one content is a prefix of the other, that
  // offset is the shorter length.
  if (ea.kind != eb.kind || (ea.content.size() <= shown_length && eb.content.size() <= shown_length)) {
    return shown_entry(a) + " vs " + shown_entry(b);
  }
  const auto differ = std::mismatch(ea.content.begin(), ea.content.end(), eb.content.begin(), eb.content.end());
  return std::string(ea.kind) + " of " + std::to_string(ea.content.size()) + " vs " +
         std::to_string(eb.content.size()) + " bytes, first difference at byte " +
         std::to_string(differ.first - ea.content.begin());
}

// A failure names at most this many entries: one wrong step can touch thousands.
constexpr size_t listed_entries = 20;

}  // namespace

::testing::AssertionResult SameTree(const char* a_text, const char* b_text, const Picture& a, const Picture& b) {
  if (a == b) return ::testing::AssertionSuccess();
  std::vector<std::string> lines;
  auto ia = a.begin();
  auto ib = b.begin();
  // A merge walk over two key-sorted maps: the side with the smaller key holds an entry the other
  // lacks.
  while (ia != a.end() || ib != b.end()) {
    if (ib == b.end() || (ia != a.end() && ia->first < ib->first)) {
      lines.push_back("only in " + std::string(a_text) + ": " + ia->first + " (" + shown_entry(ia->second) + ")");
      ++ia;
    } else if (ia == a.end() || ib->first < ia->first) {
      lines.push_back("only in " + std::string(b_text) + ": " + ib->first + " (" + shown_entry(ib->second) + ")");
      ++ib;
    } else {
      if (ia->second != ib->second)
        lines.push_back("differs: " + ia->first + ": " + shown_difference(ia->second, ib->second));
      ++ia;
      ++ib;
    }
  }
  auto failure = ::testing::AssertionFailure();
  failure << "the trees " << a_text << " and " << b_text << " differ:";
  // At most 20 lines are listed; for example, 25 differences give 20 lines and "... and 5 more".
  for (size_t i = 0; i < lines.size() && i < listed_entries; ++i) failure << "\n  " << lines[i];
  if (lines.size() > listed_entries) failure << "\n  ... and " << lines.size() - listed_entries << " more";
  return failure;
}

// Each embedded quote closes the quoting, adds an escaped quote and reopens it, so it's becomes
// 'it'\''s'.
std::string quote(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

namespace {

std::string run(const std::string& command) {
  std::string output;
  // popen runs the command through the shell, which is what the HOME= prefix and 2>&1 in the
  // callers rely on.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  // Any nonzero status from pclose, including a failed exit, throws with the captured output
  // attached.
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command + "\n" + output);
  return output;
}

}  // namespace

SvnWorkingCopy::SvnWorkingCopy(const fs::path& base) : base_(base), wc_(base / "wc") {
  fs::create_directories(base_ / "home");
  const fs::path repo = base_ / "repo";
  run("HOME=" + quote((base_ / "home").string()) + " svnadmin create " + quote(repo.string()) + " 2>&1");
  const std::string url = "file://" + repo.string();
  // --parents lets one commit, made straight to the repository URL, create all three top folders.
  svn("mkdir --parents -m layout " + quote(url + "/trunk") + " " + quote(url + "/tags") + " " + quote(url + "/assets"));
  svn("checkout -q " + quote(url) + " " + quote(wc_.string()));
}

std::string SvnWorkingCopy::svn(const std::string& args) const {
  const fs::path home = base_ / "home";
  // LC_ALL=C fixes the language of svn's output, and --config-dir keeps its settings inside the
  // private home.
  return run("HOME=" + quote(home.string()) + " LC_ALL=C svn --non-interactive --config-dir " +
             quote((home / ".subversion").string()) + " " + args + " 2>&1");
}

void SvnWorkingCopy::commit_trunk(const std::map<std::string, std::string>& files) const {
  write_tree(trunk(), files);
  // --force lets add descend into the already versioned trunk and add only the unversioned files,
  // instead of failing.
  svn("add -q --force " + quote(trunk().string()));
  svn("commit -q -m files " + quote(wc_.string()));
}

std::map<std::string, std::string> SvnWorkingCopy::trunk_status() const {
  const std::string xml = svn("status --xml " + quote(trunk().string()));
  pugi::xml_document doc;
  if (!doc.load_string(xml.c_str())) throw std::runtime_error("bad status xml: " + xml);
  std::map<std::string, std::string> items;
  // An empty result means svn reports no change anywhere below trunk.
  for (const auto& entry : doc.select_nodes("/status/target/entry")) {
    const fs::path path = entry.node().attribute("path").value();
    // Paths are made relative to trunk, so a status reported for trunk itself is keyed as ".".
    items[fs::relative(path, trunk()).generic_string()] = entry.node().child("wc-status").attribute("item").value();
  }
  return items;
}

}  // namespace wp_test

/*
 * Builds test trees on disk and records a tree as a sorted map from relative path to text
 * describing the entry's kind and content. It then compares two such maps for gtest with a short
 * report. snapshot walks the tree without following links. SameTree merges the two sorted maps in
 * one pass, using split_entry and shown to reduce long contents to sizes and the first differing
 * byte.
 */
#include "support/tree.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "support/temp_folder.hpp"

namespace velmo::test {

namespace fs = std::filesystem;

void write_tree(const fs::path& root, const std::map<std::string, std::string>& files) {
  fs::create_directories(root);
  for (const auto& [relative, content] : files) {
    // A key ending in '/' makes a folder, and its content is ignored.
    if (!relative.empty() && relative.back() == '/') {
      fs::create_directories(root / relative);
    } else {
      write_file(root / relative, content);
    }
  }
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
  // sun_path needs room for the terminating zero, so a path exactly as long as the buffer is
  // refused before strcpy.
  if (path.native().size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::strcpy(address.sun_path, path.c_str());
  const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::close(fd);
  if (bound != 0) throw std::runtime_error("cannot bind " + path.string());
}

Picture snapshot(const fs::path& root) {
  Picture picture;
  // recursive_directory_iterator does not descend through symlinked folders by default, so a link
  // shows up once, as a link entry.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    // generic_string uses '/' separators, so keys look like the paths given to write_tree.
    const std::string relative = fs::relative(it->path(), root).generic_string();
    if (it->is_symlink()) {
      picture[relative] = "link -> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      picture[relative] = "folder";
    } else if (it->is_regular_file()) {
      picture[relative] = "file: " + read_file_bytes(it->path());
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

// Only the "file: " and "link -> " forms are split; "folder" or "other" come back whole as the
// kind with empty content. For example, "link -> a/b" gives kind "link" and content "a/b".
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

std::string shown(std::string_view content) {
  // A 100-byte content is shown as its first 30 bytes quoted, followed by "... (100 bytes)".
  if (content.size() <= shown_length) return ::testing::PrintToString(std::string(content));
  return ::testing::PrintToString(std::string(content.substr(0, shown_length / 2))) + "... (" +
         std::to_string(content.size()) + " bytes)";
}

std::string shown_entry(const std::string& value) {
  const Entry entry = split_entry(value);
  // A kind-only value such as "folder" is returned unchanged.
  return entry.kind == value ? value : std::string(entry.kind) + " " + shown(entry.content);
}

std::string shown_difference(const std::string& a, const std::string& b) {
  const Entry ea = split_entry(a);
  const Entry eb = split_entry(b);
  // Different kinds, or two contents both short enough to print, are shown side by side. Otherwise
  // only the sizes and the first differing offset are reported, such as 200 vs 200 bytes with the
  // first difference at byte 57.
  if (ea.kind != eb.kind || (ea.content.size() <= shown_length && eb.content.size() <= shown_length)) {
    return shown_entry(a) + " vs " + shown_entry(b);
  }
  // With both ends given, mismatch stops at the shorter content, so when one content is a prefix
  // of the other the reported byte is the shorter length.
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
  while (ia != a.end() || ib != b.end()) {
    // Both maps are ordered by key, so the smaller current key exists on one side only; equal keys
    // are compared by value.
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
  for (size_t i = 0; i < lines.size() && i < listed_entries; ++i) failure << "\n  " << lines[i];
  // Beyond the first 20 lines only a count of the rest is given.
  if (lines.size() > listed_entries) failure << "\n  ... and " << lines.size() - listed_entries << " more";
  return failure;
}

}  // namespace velmo::test

#pragma once
// The records the page receives from the Subversion client layer. Texts are kept exactly as svn
// wrote them; fields are in the order their JSON form writes them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo::svn {

struct StatusItem {
  std::string path;
  std::string status;  // svn's item word, or "conflicted" for a conflict of any kind
  std::optional<std::string> revision;
  // The kinds of conflict the path is in, in this order: "text", "properties", "tree"; empty when none.
  std::vector<std::string> conflicts = {};
  bool operator==(const StatusItem&) const = default;
};

// A path of a working copy as `svn status --show-updates` sees it: beside the local status, what
// the server's newest revision holds for it ("none" when nothing differs from the working copy's
// base; "added", "modified", "deleted" otherwise).
struct RemoteStatusItem {
  std::string path;
  std::string status;
  std::optional<std::string> revision;
  std::string remote;
  bool operator==(const RemoteStatusItem&) const = default;
};

// The paths that differ locally or on the server, and the newest revision they were compared
// against (absent when svn named none).
struct RemoteStatus {
  std::optional<std::string> against;
  std::vector<RemoteStatusItem> items;
  bool operator==(const RemoteStatus&) const = default;
};

struct WcInfo {
  std::optional<std::string> url;
  std::optional<std::string> revision;
  std::optional<std::string> root;
  bool operator==(const WcInfo&) const = default;
};

struct ListEntry {
  std::string name;
  std::string kind;
  std::optional<std::string> revision;
  std::optional<std::string> author;
  std::optional<std::string> date;
  std::optional<std::string> size;
  bool operator==(const ListEntry&) const = default;
};

struct LogEntry {
  std::string revision;
  std::optional<std::string> author;
  std::optional<std::string> date;
  std::optional<std::string> msg;
  bool operator==(const LogEntry&) const = default;
};

struct BlameLine {
  uint64_t line = 0;
  std::optional<std::string> revision;
  std::optional<std::string> author;
  std::string content;
  bool operator==(const BlameLine&) const = default;
};

struct PropEntry {
  std::string name;
  std::string value;
  bool operator==(const PropEntry&) const = default;
};

struct AuthEntry {
  std::string kind;
  std::string realm;
  std::string cache;
  std::string username;
  bool operator==(const AuthEntry&) const = default;
};

}  // namespace velmo::svn

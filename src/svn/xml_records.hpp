#pragma once
// The records read from svn's --xml output, and for each the description the reader fills it by:
// its name (for type errors) and its fields in declaration order, each with the XML key it is read
// from. The member's type says the rest: std::string and uint64_t are required, std::optional is
// optional, std::vector is a list of adjacent child elements, any other type is a required record.
// Keys: "@name" an attribute, "name" a child element, "$text" the element's own text.
// Text is data and is read exactly as svn wrote it: a file name may begin or end with a space, a
// message or property value with line breaks. Only the fields declared trimmed (dates and sizes,
// which svn writes as numbers and timestamps) lose the white space around them; attributes are
// never trimmed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace velmo::svn::xml {

// How a member's type tells a list of children and an optional field apart.
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// Filled in for every record type below.
template <class R>
struct Record;

template <class R, class M>
struct Field {
  std::string_view key;
  M R::*member;
  bool trimmed = false;  // leading and trailing XML white space is dropped from the text
};

// ---- log ----
struct LogEntryXml {
  std::string revision;
  std::optional<std::string> author;
  std::optional<std::string> date;
  std::optional<std::string> msg;
};
struct LogXml {
  std::vector<LogEntryXml> logentry;
};

// ---- info ----
struct InfoRepo {
  std::optional<std::string> root;
};
struct InfoEntry {
  std::optional<std::string> revision;
  std::optional<std::string> url;
  std::optional<InfoRepo> repository;
};
struct InfoXml {
  InfoEntry entry;
};
// The info of several targets: each entry's path (as svn shows it) and revision.
struct InfoListEntry {
  std::optional<std::string> path;
  std::optional<std::string> revision;
};
struct InfoListXml {
  std::vector<InfoListEntry> entry;
};

// ---- status ----
struct WcStatus {
  std::string item;
  std::optional<std::string> revision;
  std::optional<std::string> props;            // "conflicted" for a property conflict
  std::optional<std::string> tree_conflicted;  // "true" for a tree conflict
};
// With --show-updates: what the server's newest revision holds for the path ("none": the same).
struct ReposStatus {
  std::string item;
};
struct StatusEntry {
  std::string path;
  WcStatus wc_status;
  std::optional<ReposStatus> repos_status;
};
struct AgainstXml {
  std::string revision;
};
// A "target" element, or a "changelist" element: svn lists the paths that belong to a
// changelist in one of those, beside the targets, with entries of the same shape.
struct StatusTarget {
  std::vector<StatusEntry> entry;
  std::optional<AgainstXml> against;  // with --show-updates: the server's newest revision
};
struct StatusXml {
  std::vector<StatusTarget> target;
  std::vector<StatusTarget> changelist;
};

// ---- list and blame ----
struct CommitXml {
  std::string revision;
  std::optional<std::string> author;
  std::optional<std::string> date;
};
struct ListEntryXml {
  std::string kind;
  std::string name;
  std::optional<std::string> size;
  std::optional<CommitXml> commit;
};
struct ListNode {
  std::vector<ListEntryXml> entry;
};
struct ListsXml {
  std::vector<ListNode> list;
};

// ---- proplist ----
struct PropXml {
  std::string name;
  // svn writes a value that is not plain XML text in base64 and says so here.
  std::optional<std::string> encoding;
  std::optional<std::string> text;
};
struct PropTarget {
  std::vector<PropXml> property;
};
struct PropsXml {
  std::vector<PropTarget> target;
};
// propget of several targets (-R): each target's path or URL with its properties.
struct PropgetTarget {
  std::optional<std::string> path;
  std::vector<PropXml> property;
};
struct PropgetXml {
  std::vector<PropgetTarget> target;
};

// ---- blame ----
struct BlameEntryXml {
  uint64_t line_number = 0;
  std::optional<CommitXml> commit;
};
struct BlameTarget {
  std::vector<BlameEntryXml> entry;
};
struct BlameXml {
  std::vector<BlameTarget> target;
};

#define VELMO_XML_RECORD(R, ...)                                 \
  template <>                                                    \
  struct Record<R> {                                             \
    static constexpr std::string_view expecting = "struct " #R;  \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__); \
  };
#define VELMO_XML_FIELD(R, key, member) \
  Field<R, decltype(R::member)> { key, &R::member }
#define VELMO_XML_TRIMMED_FIELD(R, key, member) \
  Field<R, decltype(R::member)> { key, &R::member, true }

VELMO_XML_RECORD(LogXml, VELMO_XML_FIELD(LogXml, "logentry", logentry))
VELMO_XML_RECORD(LogEntryXml, VELMO_XML_FIELD(LogEntryXml, "@revision", revision),
                 VELMO_XML_FIELD(LogEntryXml, "author", author), VELMO_XML_TRIMMED_FIELD(LogEntryXml, "date", date),
                 VELMO_XML_FIELD(LogEntryXml, "msg", msg))
VELMO_XML_RECORD(InfoXml, VELMO_XML_FIELD(InfoXml, "entry", entry))
VELMO_XML_RECORD(InfoListXml, VELMO_XML_FIELD(InfoListXml, "entry", entry))
VELMO_XML_RECORD(InfoListEntry, VELMO_XML_FIELD(InfoListEntry, "@path", path),
                 VELMO_XML_FIELD(InfoListEntry, "@revision", revision))
VELMO_XML_RECORD(InfoEntry, VELMO_XML_FIELD(InfoEntry, "@revision", revision), VELMO_XML_FIELD(InfoEntry, "url", url),
                 VELMO_XML_FIELD(InfoEntry, "repository", repository))
VELMO_XML_RECORD(InfoRepo, VELMO_XML_FIELD(InfoRepo, "root", root))
VELMO_XML_RECORD(StatusXml, VELMO_XML_FIELD(StatusXml, "target", target),
                 VELMO_XML_FIELD(StatusXml, "changelist", changelist))
VELMO_XML_RECORD(StatusTarget, VELMO_XML_FIELD(StatusTarget, "entry", entry),
                 VELMO_XML_FIELD(StatusTarget, "against", against))
VELMO_XML_RECORD(StatusEntry, VELMO_XML_FIELD(StatusEntry, "@path", path),
                 VELMO_XML_FIELD(StatusEntry, "wc-status", wc_status),
                 VELMO_XML_FIELD(StatusEntry, "repos-status", repos_status))
VELMO_XML_RECORD(ReposStatus, VELMO_XML_FIELD(ReposStatus, "@item", item))
VELMO_XML_RECORD(AgainstXml, VELMO_XML_FIELD(AgainstXml, "@revision", revision))
VELMO_XML_RECORD(WcStatus, VELMO_XML_FIELD(WcStatus, "@item", item), VELMO_XML_FIELD(WcStatus, "@revision", revision),
                 VELMO_XML_FIELD(WcStatus, "@props", props),
                 VELMO_XML_FIELD(WcStatus, "@tree-conflicted", tree_conflicted))
VELMO_XML_RECORD(ListsXml, VELMO_XML_FIELD(ListsXml, "list", list))
VELMO_XML_RECORD(ListNode, VELMO_XML_FIELD(ListNode, "entry", entry))
VELMO_XML_RECORD(ListEntryXml, VELMO_XML_FIELD(ListEntryXml, "@kind", kind),
                 VELMO_XML_FIELD(ListEntryXml, "name", name), VELMO_XML_TRIMMED_FIELD(ListEntryXml, "size", size),
                 VELMO_XML_FIELD(ListEntryXml, "commit", commit))
VELMO_XML_RECORD(CommitXml, VELMO_XML_FIELD(CommitXml, "@revision", revision),
                 VELMO_XML_FIELD(CommitXml, "author", author), VELMO_XML_TRIMMED_FIELD(CommitXml, "date", date))
VELMO_XML_RECORD(PropsXml, VELMO_XML_FIELD(PropsXml, "target", target))
VELMO_XML_RECORD(PropTarget, VELMO_XML_FIELD(PropTarget, "property", property))
VELMO_XML_RECORD(PropgetXml, VELMO_XML_FIELD(PropgetXml, "target", target))
VELMO_XML_RECORD(PropgetTarget, VELMO_XML_FIELD(PropgetTarget, "@path", path),
                 VELMO_XML_FIELD(PropgetTarget, "property", property))
VELMO_XML_RECORD(PropXml, VELMO_XML_FIELD(PropXml, "@name", name), VELMO_XML_FIELD(PropXml, "@encoding", encoding),
                 VELMO_XML_FIELD(PropXml, "$text", text))
VELMO_XML_RECORD(BlameXml, VELMO_XML_FIELD(BlameXml, "target", target))
VELMO_XML_RECORD(BlameTarget, VELMO_XML_FIELD(BlameTarget, "entry", entry))
VELMO_XML_RECORD(BlameEntryXml, VELMO_XML_FIELD(BlameEntryXml, "@line-number", line_number),
                 VELMO_XML_FIELD(BlameEntryXml, "commit", commit))

#undef VELMO_XML_FIELD
#undef VELMO_XML_TRIMMED_FIELD
#undef VELMO_XML_RECORD

}  // namespace velmo::svn::xml

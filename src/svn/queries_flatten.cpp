/*
 * Converts the records parsed from svn's XML into the records the page receives, mostly by moving
 * their strings across. Status entries are read from every target and then from every changelist.
 * Property values marked base64 are decoded, and one value that cannot be decoded fails the whole
 * list. Blame entries get their text from a separate copy of the file, matched by line number.
 */
#include "svn/queries_flatten.hpp"

#include <utility>

#include "common/base64.hpp"
#include "common/text.hpp"

namespace velmo::svn {
namespace {

// svn's item word tells only a text conflict; a property conflict and a tree conflict sit in their
// own attributes beside an item such as "normal", "added" or "deleted". Any of the three makes
// the path "conflicted", so that it is shown, resolved and kept from commits as one.
StatusItem status_item(xml::StatusEntry&& entry) {
  auto& wc = entry.wc_status;
  std::vector<std::string> conflicts;
  // Any of the three conflict kinds makes the status "conflicted". For example, item "normal" with
  // props "conflicted" gives conflicts {"properties"} and status "conflicted".
  if (wc.item == "conflicted") conflicts.emplace_back("text");
  if (wc.props == "conflicted") conflicts.emplace_back("properties");
  if (wc.tree_conflicted == "true") conflicts.emplace_back("tree");
  std::string status = conflicts.empty() ? std::move(wc.item) : std::string("conflicted");
  return {std::move(entry.path), std::move(status), std::move(wc.revision), std::move(conflicts)};
}

void append_entries(std::vector<xml::StatusTarget>& groups, std::vector<StatusItem>& out) {
  for (auto& group : groups) {
    for (auto& entry : group.entry) out.push_back(status_item(std::move(entry)));
  }
}

}  // namespace

std::vector<StatusItem> flatten_status(xml::StatusXml&& doc) {
  std::vector<StatusItem> items;
  append_entries(doc.target, items);
  append_entries(doc.changelist, items);
  return items;
}

RemoteStatus flatten_remote_status(xml::StatusXml&& doc) {
  RemoteStatus status;
  for (auto* groups : {&doc.target, &doc.changelist}) {
    for (auto& group : *groups) {
      // Only the first against revision is kept, looking through the targets before the
      // changelists.
      if (group.against && !status.against) status.against = std::move(group.against->revision);
      for (auto& entry : group.entry) {
        // An entry with no repos-status element gets the remote item "none".
        std::string remote = entry.repos_status ? std::move(entry.repos_status->item) : std::string("none");
        status.items.push_back({std::move(entry.path), std::move(entry.wc_status.item),
                                std::move(entry.wc_status.revision), std::move(remote)});
      }
    }
  }
  return status;
}

WcInfo flatten_info(xml::InfoXml&& doc) {
  auto& entry = doc.entry;
  std::optional<std::string> root;
  if (entry.repository) root = std::move(entry.repository->root);
  return {std::move(entry.url), std::move(entry.revision), std::move(root)};
}

std::vector<ListEntry> flatten_list(xml::ListsXml&& doc) {
  std::vector<ListEntry> entries;
  for (auto& node : doc.list) {
    for (auto& entry : node.entry) {
      // Revision, author and date stay empty unless the entry has a commit element.
      ListEntry out{std::move(entry.name), std::move(entry.kind), {}, {}, {}, std::move(entry.size)};
      if (entry.commit) {
        out.revision = std::move(entry.commit->revision);
        out.author = std::move(entry.commit->author);
        out.date = std::move(entry.commit->date);
      }
      entries.push_back(std::move(out));
    }
  }
  return entries;
}

std::vector<LogEntry> flatten_log(xml::LogXml&& doc) {
  std::vector<LogEntry> entries;
  entries.reserve(doc.logentry.size());
  for (auto& entry : doc.logentry) {
    entries.push_back(
        {std::move(entry.revision), std::move(entry.author), std::move(entry.date), std::move(entry.msg)});
  }
  return entries;
}

Result<std::vector<PropEntry>> flatten_props(xml::PropsXml&& doc) {
  std::vector<PropEntry> entries;
  for (auto& target : doc.target) {
    for (auto& property : target.property) {
      // A property with no text becomes an empty value, and an empty base64 value is decoded the
      // same way.
      std::string value = property.text ? std::move(*property.text) : std::string();
      if (property.encoding == "base64") {
        // svn breaks its base64 into lines.
        auto bytes = common::decode_base64(value, " \t\r\n");
        // The entries gathered so far are dropped; the caller gets only this message.
        if (!bytes) return std::unexpected("invalid base64 in the value of property `" + property.name + "`");
        value = common::decode_utf8_lossy(std::move(*bytes));
      }
      entries.push_back({std::move(property.name), std::move(value)});
    }
  }
  return entries;
}

std::vector<BlameLine> flatten_blame(xml::BlameXml&& doc, std::string_view file_text) {
  std::vector<std::string_view> lines;
  // Every line feed ends a line, so "a\nb\n" gives "a", "b" and a final "". Empty text still gives
  // one empty line.
  for (std::size_t start = 0;;) {
    std::size_t end = file_text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(file_text.substr(start));
      break;
    }
    lines.push_back(file_text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<BlameLine> out;
  for (auto& target : doc.target) {
    for (auto& entry : target.entry) {
      uint64_t index = entry.line_number == 0 ? 0 : entry.line_number - 1;
      // An entry beyond the end of the fetched text gets an empty line, not an error.
      BlameLine line{entry.line_number, {}, {}, index < lines.size() ? std::string(lines[index]) : std::string()};
      if (entry.commit) {
        line.revision = std::move(entry.commit->revision);
        line.author = std::move(entry.commit->author);
      }
      out.push_back(std::move(line));
    }
  }
  return out;
}

}  // namespace velmo::svn

/*
 * Turns results from the Subversion layer into the JSON bodies of command answers. An error result
 * passes its text through unchanged. A success is written by a fresh JsonWriter whose buffer is
 * taken at the end. Each record type has a writer that appends one object with its keys in a fixed
 * order; list_to_json wraps those in an array, and body_of pairs a writer with a new JsonWriter.
 * Large texts go through json_string_in_place so they become JSON in their own buffer.
 */
#include "commands/answers.hpp"

#include "common/json_in_place.hpp"

namespace velmo::commands {

Answer answer_text(svn::TextResult result) {
  if (!result) return std::unexpected(std::move(result.error()));
  // A file's text of many megabytes becomes its JSON in its own buffer.
  return common::json_string_in_place(std::move(*result));
}

Answer answer_null(svn::EmptyResult result) {
  if (!result) return std::unexpected(std::move(result.error()));
  // A success that carries no value still needs a JSON body, so it answers with the literal null.
  return std::string("null");
}

Answer answer_text_list(std::expected<std::vector<std::string>, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  common::JsonWriter out;
  out.string_array(*result);
  return std::move(out).take();
}

void wc_info_to_json(const svn::WcInfo& info, common::JsonWriter& out) {
  out.begin_object();
  // Each optional member is written even when absent, as null, so every object carries all three
  // keys.
  out.key("url").optional_string(info.url);
  out.key("revision").optional_string(info.revision);
  out.key("root").optional_string(info.root);
  out.end_object();
}

void status_item_to_json(const svn::StatusItem& item, common::JsonWriter& out) {
  out.begin_object();
  out.key("path").string(item.path);
  out.key("status").string(item.status);
  out.key("revision").optional_string(item.revision);
  // Written only for a conflicted path, so the long lists of plain changes stay as short as they were.
  if (!item.conflicts.empty()) {
    out.key("conflicts").begin_array();
    for (const auto& kind : item.conflicts) out.string(kind);
    out.end_array();
  }
  out.end_object();
}

void list_entry_to_json(const svn::ListEntry& entry, common::JsonWriter& out) {
  out.begin_object();
  out.key("name").string(entry.name);
  out.key("kind").string(entry.kind);
  out.key("revision").optional_string(entry.revision);
  out.key("author").optional_string(entry.author);
  out.key("date").optional_string(entry.date);
  out.key("size").optional_string(entry.size);
  out.end_object();
}

void log_entry_to_json(const svn::LogEntry& entry, common::JsonWriter& out) {
  out.begin_object();
  out.key("revision").string(entry.revision);
  out.key("author").optional_string(entry.author);
  out.key("date").optional_string(entry.date);
  out.key("msg").optional_string(entry.msg);
  out.end_object();
}

void blame_line_to_json(const svn::BlameLine& line, common::JsonWriter& out) {
  out.begin_object();
  // The line number is the only numeric member; every other member here is a string or null.
  out.key("line").number(line.line);
  out.key("revision").optional_string(line.revision);
  out.key("author").optional_string(line.author);
  out.key("content").string(line.content);
  out.end_object();
}

void prop_entry_to_json(const svn::PropEntry& entry, common::JsonWriter& out) {
  out.begin_object();
  out.key("name").string(entry.name);
  out.key("value").string(entry.value);
  out.end_object();
}

void auth_entry_to_json(const svn::AuthEntry& entry, common::JsonWriter& out) {
  out.begin_object();
  out.key("kind").string(entry.kind);
  out.key("realm").string(entry.realm);
  out.key("cache").string(entry.cache);
  out.key("username").string(entry.username);
  out.end_object();
}

namespace {

// Writes one array with one element per record, in the vector's order, each through the given
// element writer. An empty vector gives an array with no elements.
template <typename Record, typename Element>
void list_to_json(const std::vector<Record>& records, common::JsonWriter& out, Element element) {
  out.begin_array();
  for (const auto& record : records) element(record, out);
  out.end_array();
}

// Builds one complete body from a new writer, a single call of write, and the buffer taken by
// move. The second parameter keeps this overload apart from the one-argument body_of overloads of
// answer_of.hpp.
template <typename Write, typename Value>
std::string body_of(const Value& value, Write write) {
  common::JsonWriter out;
  write(value, out);
  return std::move(out).take();
}

}  // namespace

// The list writers only append to out, so a caller can nest one inside a larger object.
void status_items_to_json(const std::vector<svn::StatusItem>& items, common::JsonWriter& out) {
  list_to_json(items, out, status_item_to_json);
}
void list_entries_to_json(const std::vector<svn::ListEntry>& entries, common::JsonWriter& out) {
  list_to_json(entries, out, list_entry_to_json);
}
void log_entries_to_json(const std::vector<svn::LogEntry>& entries, common::JsonWriter& out) {
  list_to_json(entries, out, log_entry_to_json);
}
void blame_lines_to_json(const std::vector<svn::BlameLine>& lines, common::JsonWriter& out) {
  list_to_json(lines, out, blame_line_to_json);
}
void prop_entries_to_json(const std::vector<svn::PropEntry>& entries, common::JsonWriter& out) {
  list_to_json(entries, out, prop_entry_to_json);
}
void auth_entries_to_json(const std::vector<svn::AuthEntry>& entries, common::JsonWriter& out) {
  list_to_json(entries, out, auth_entry_to_json);
}

std::string wc_info_body(const svn::WcInfo& info) { return body_of(info, wc_info_to_json); }

// Taken by value so that the text can be moved into json_string_in_place rather than copied.
std::string shown_file_body(svn::ShownFile file) {
  // Indexed by the kind's underlying value, so the enumerators must keep this order: 0 is text, 1
  // is binary and 2 is too_large.
  static constexpr std::string_view kinds[] = {"text", "binary", "too_large"};
  common::JsonWriter out;
  out.begin_object();
  out.key("kind").string(kinds[static_cast<size_t>(file.kind)]);
  out.key("encoding").optional_string(file.encoding);
  // The key is written with no value yet. The prefix built so far, the text and the closing brace
  // are then joined, so the object closes right after the text.
  out.key("text");
  // The members before the text, then the text (the last member) written in its own buffer.
  return common::json_string_in_place(std::move(file.text), std::move(out).take(), "}");
}
std::string remote_status_body(const svn::RemoteStatus& status) {
  common::JsonWriter out;
  out.begin_object();
  out.key("against").optional_string(status.against);
  out.key("items");
  // The items array is nested inside the object through the same list helper, with its element
  // writer given inline.
  list_to_json(status.items, out, [](const svn::RemoteStatusItem& item, common::JsonWriter& w) {
    w.begin_object();
    w.key("path").string(item.path);
    w.key("status").string(item.status);
    w.key("revision").optional_string(item.revision);
    w.key("remote").string(item.remote);
    w.end_object();
  });
  out.end_object();
  return std::move(out).take();
}

std::string status_items_body(const std::vector<svn::StatusItem>& items) {
  return body_of(items, status_items_to_json);
}
std::string list_entries_body(const std::vector<svn::ListEntry>& entries) {
  return body_of(entries, list_entries_to_json);
}
std::string log_entries_body(const std::vector<svn::LogEntry>& entries) {
  return body_of(entries, log_entries_to_json);
}
std::string blame_lines_body(const std::vector<svn::BlameLine>& lines) { return body_of(lines, blame_lines_to_json); }
std::string prop_entries_body(const std::vector<svn::PropEntry>& entries) {
  return body_of(entries, prop_entries_to_json);
}
std::string auth_entries_body(const std::vector<svn::AuthEntry>& entries) {
  return body_of(entries, auth_entries_to_json);
}

}  // namespace velmo::commands

#pragma once
// The JSON answers of the commands: texts, null, and the records of the Subversion client layer,
// written in one pass into one growing buffer, every key in its fixed order, absent values as null.
#include <expected>
#include <string>
#include <vector>

#include "common/json_writer.hpp"
#include "svn/svn_records.hpp"
#include "svn/result.hpp"
#include "svn/shown_file.hpp"

namespace velmo::commands {

// A finished answer: the JSON body of a success, or the error text the call is rejected with.
using Answer = std::expected<std::string, std::string>;

Answer answer_text(svn::TextResult result);
Answer answer_null(svn::EmptyResult result);
// A list of texts (the handled paths of a trunk sync) as a JSON array of strings.
Answer answer_text_list(std::expected<std::vector<std::string>, std::string> result);

std::string wc_info_body(const svn::WcInfo& info);
std::string status_items_body(const std::vector<svn::StatusItem>& items);
std::string remote_status_body(const svn::RemoteStatus& status);
std::string list_entries_body(const std::vector<svn::ListEntry>& entries);
std::string log_entries_body(const std::vector<svn::LogEntry>& entries);
std::string blame_lines_body(const std::vector<svn::BlameLine>& lines);
std::string prop_entries_body(const std::vector<svn::PropEntry>& entries);
std::string auth_entries_body(const std::vector<svn::AuthEntry>& entries);
// read_file and svn_cat with "detect": {"kind", "encoding", "text"}, the text last so that the one
// long string is written last, in the text's own buffer.
std::string shown_file_body(svn::ShownFile file);

void wc_info_to_json(const svn::WcInfo& info, common::JsonWriter& out);
void status_items_to_json(const std::vector<svn::StatusItem>& items, common::JsonWriter& out);
void list_entries_to_json(const std::vector<svn::ListEntry>& entries, common::JsonWriter& out);
void log_entries_to_json(const std::vector<svn::LogEntry>& entries, common::JsonWriter& out);
void blame_lines_to_json(const std::vector<svn::BlameLine>& lines, common::JsonWriter& out);
void prop_entries_to_json(const std::vector<svn::PropEntry>& entries, common::JsonWriter& out);
void auth_entries_to_json(const std::vector<svn::AuthEntry>& entries, common::JsonWriter& out);

void status_item_to_json(const svn::StatusItem& item, common::JsonWriter& out);
void list_entry_to_json(const svn::ListEntry& entry, common::JsonWriter& out);
void log_entry_to_json(const svn::LogEntry& entry, common::JsonWriter& out);
void blame_line_to_json(const svn::BlameLine& line, common::JsonWriter& out);
void prop_entry_to_json(const svn::PropEntry& entry, common::JsonWriter& out);
void auth_entry_to_json(const svn::AuthEntry& entry, common::JsonWriter& out);

// A record result answered through its body step: the error text passes through unchanged.
template <typename T, typename Body>
Answer answer_with(std::expected<T, std::string> result, Body body) {
  if (!result) return std::unexpected(std::move(result.error()));
  return body(std::move(*result));
}

}  // namespace velmo::commands

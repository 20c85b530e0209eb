#pragma once
// The answer of an operation's result, picked by the result's type: a command's row names only its
// operation, and the overload for what that operation returns writes the JSON body.
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "commands/answers.hpp"
#include "wp/inspection_json.hpp"
#include "wp/plan_json.hpp"
#include "wp/release_records.hpp"

namespace velmo::commands {

// The bodies of the record results.
inline std::string body_of(const svn::WcInfo& info) { return wc_info_body(info); }
inline std::string body_of(const std::vector<svn::StatusItem>& items) { return status_items_body(items); }
inline std::string body_of(const svn::RemoteStatus& status) { return remote_status_body(status); }
inline std::string body_of(const std::vector<svn::ListEntry>& entries) { return list_entries_body(entries); }
inline std::string body_of(const std::vector<svn::LogEntry>& entries) { return log_entries_body(entries); }
inline std::string body_of(const std::vector<svn::BlameLine>& lines) { return blame_lines_body(lines); }
inline std::string body_of(const std::vector<svn::PropEntry>& entries) { return prop_entries_body(entries); }
inline std::string body_of(const std::vector<svn::AuthEntry>& entries) { return auth_entries_body(entries); }
inline std::string body_of(const svn::ShownFile& file) { return shown_file_body(file); }
inline std::string body_of(const wp::PluginInspection& inspection) { return wp::plugin_inspection_to_json(inspection); }
inline std::string body_of(const wp::SyncPlan& plan) { return wp::sync_plan_to_json(plan); }

// A text (svn's output, a file's content) as a JSON string; nothing as null; a list of texts as
// an array of strings.
inline Answer answer_of(svn::TextResult result) { return answer_text(std::move(result)); }
inline Answer answer_of(svn::EmptyResult result) { return answer_null(std::move(result)); }
inline Answer answer_of(svn::Result<std::vector<std::string>> result) { return answer_text_list(std::move(result)); }

template <typename Record>
Answer answer_of(svn::Result<Record> result) {
  return answer_with(std::move(result), [](const Record& record) { return body_of(record); });
}

// An operation that picks one of several results by an argument answers with the one it gave.
template <typename... Results>
Answer answer_of(std::variant<Results...> result) {
  return std::visit([](auto&& one) { return answer_of(std::move(one)); }, std::move(result));
}

}  // namespace velmo::commands

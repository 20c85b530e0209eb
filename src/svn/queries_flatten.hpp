#pragma once
// Turns the records read from svn's XML into the records the page receives. Texts move over;
// nothing is converted, trimmed or filtered.
#include <string_view>
#include <vector>

#include "svn/svn_records.hpp"
#include "svn/result.hpp"
#include "svn/xml_records.hpp"

namespace velmo::svn {

// Entries of every target, then those of every changelist (svn lists a path that sits in a
// changelist there and not under its target).
std::vector<StatusItem> flatten_status(xml::StatusXml&& doc);
RemoteStatus flatten_remote_status(xml::StatusXml&& doc);
WcInfo flatten_info(xml::InfoXml&& doc);
std::vector<ListEntry> flatten_list(xml::ListsXml&& doc);
std::vector<LogEntry> flatten_log(xml::LogXml&& doc);
// Values that svn wrote in base64 are decoded; bytes that are not UTF-8 become U+FFFD.
// Fails with a bare description when such a value is not valid base64.
Result<std::vector<PropEntry>> flatten_props(xml::PropsXml&& doc);
// Each entry gets its line of `file_text` (lines cut at line feeds, which are dropped).
std::vector<BlameLine> flatten_blame(xml::BlameXml&& doc, std::string_view file_text);

}  // namespace velmo::svn

// Any bytes, read as each of svn's XML documents, then made into the page's records and written
// as the command's answer: the reader gives a record or an error text, never a crash, a hang or
// undefined behaviour, and every answer is valid JSON (even where the bytes are not UTF-8).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/answers.hpp"
#include "svn/queries_flatten.hpp"
#include "svn/xml_reader.hpp"

namespace svn = velmo::svn;
namespace xml = velmo::svn::xml;

namespace {

void check_answer(const std::string& body) {
  if (nlohmann::json::parse(body, nullptr, false).is_discarded()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto doc = xml::parse_svn_xml<xml::StatusXml>(text)) {
    check_answer(velmo::commands::status_items_body(svn::flatten_status(std::move(*doc))));
  }
  if (auto doc = xml::parse_svn_xml<xml::InfoXml>(text)) {
    check_answer(velmo::commands::wc_info_body(svn::flatten_info(std::move(*doc))));
  }
  if (auto doc = xml::parse_svn_xml<xml::ListsXml>(text)) {
    check_answer(velmo::commands::list_entries_body(svn::flatten_list(std::move(*doc))));
  }
  if (auto doc = xml::parse_svn_xml<xml::LogXml>(text)) {
    check_answer(velmo::commands::log_entries_body(svn::flatten_log(std::move(*doc))));
  }
  if (auto doc = xml::parse_svn_xml<xml::BlameXml>(text)) {
    // The annotated file's text is the input itself: bytes from disk need not be UTF-8.
    check_answer(velmo::commands::blame_lines_body(svn::flatten_blame(std::move(*doc), text)));
  }
  if (auto doc = xml::parse_svn_xml<xml::PropsXml>(text)) {
    if (auto props = svn::flatten_props(std::move(*doc))) check_answer(velmo::commands::prop_entries_body(*props));
  }
  return 0;
}

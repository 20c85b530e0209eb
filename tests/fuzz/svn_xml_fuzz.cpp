// Any bytes, read as each of svn's XML documents: the reader gives a record or an error text,
// never a crash, a hang or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "svn/xml_reader.hpp"

namespace xml = velmo::svn::xml;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)xml::parse_svn_xml<xml::StatusXml>(text);
  (void)xml::parse_svn_xml<xml::InfoXml>(text);
  (void)xml::parse_svn_xml<xml::ListsXml>(text);
  (void)xml::parse_svn_xml<xml::LogXml>(text);
  (void)xml::parse_svn_xml<xml::BlameXml>(text);
  (void)xml::parse_svn_xml<xml::PropsXml>(text);
  return 0;
}

#pragma once
// Reads one svn --xml document into its records. The root element is read as the record asked
// for, whatever its name; nothing after its end tag is looked at. The error text is the bare
// description of the first fault; callers put their own prefix in front.
#include <string_view>

#include "svn/result.hpp"
#include "svn/xml_records.hpp"

namespace velmo::svn::xml {

template <class Doc>
Result<Doc> parse_svn_xml(std::string_view text);

extern template Result<StatusXml> parse_svn_xml<StatusXml>(std::string_view);
extern template Result<InfoXml> parse_svn_xml<InfoXml>(std::string_view);
extern template Result<InfoListXml> parse_svn_xml<InfoListXml>(std::string_view);
extern template Result<ListsXml> parse_svn_xml<ListsXml>(std::string_view);
extern template Result<LogXml> parse_svn_xml<LogXml>(std::string_view);
extern template Result<BlameXml> parse_svn_xml<BlameXml>(std::string_view);
extern template Result<PropsXml> parse_svn_xml<PropsXml>(std::string_view);
extern template Result<PropgetXml> parse_svn_xml<PropgetXml>(std::string_view);

}  // namespace velmo::svn::xml

#pragma once
// svn:externals definitions read the way svn reads them: each line's URL, target folder, peg and
// operative revision in the old order ("dir [-r N] URL") or the new one ("[-r N] URL[@PEG] dir"),
// and the URL each relative form ("^/", "../", "//", "/") stands for.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::svn::detail {

struct ExternalItem {
  std::string target;                   // the local folder or file, relative to the defining folder
  std::string url;                      // as written, the peg cut off
  std::optional<std::string> peg;       // "URL@PEG" of the new order
  std::optional<std::string> revision;  // "-r N" or "-rN"
};

// Every item of one svn:externals value, or none when a line is one svn would refuse.
std::optional<std::vector<ExternalItem>> parse_externals(std::string_view description);

// The absolute URL an item's URL names: `folder_url` is the URL of the folder the definition is set
// on, `repository_root` its repository's root. None for a form svn does not take.
std::optional<std::string> resolve_external_url(std::string_view url, std::string_view folder_url,
                                                std::string_view repository_root);

}  // namespace velmo::svn::detail

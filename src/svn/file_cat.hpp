#pragma once
// svn cat, bounded by shown_file_limit: svn is ended once its output passes the limit, so a file of
// gigabytes costs neither the time to read it nor the memory to hold it.
#include <optional>
#include <string>

#include "svn/result.hpp"
#include "svn/shown_file.hpp"

namespace velmo::svn {

// The file's bytes as svn cat writes them; nullopt `bytes` for a file above the limit, whose size
// then comes from svn list when it answers.
struct CatBytes {
  std::optional<std::string> bytes;
  std::optional<uint64_t> size;
};

Result<CatBytes> cat_within_limit(std::string target, std::optional<std::string> rev);

// svn_cat for a diff: binary when svn:mime-type says so (the content is then not read) or by the
// bytes; Windows-1252 text decoded; a file above the limit answered with its notice.
Result<ShownFile> svn_cat_shown(std::string target, std::optional<std::string> rev);

}  // namespace velmo::svn

#pragma once
// Local files and the external tool: no svn involved.
#include <string>

#include "svn/result.hpp"

namespace velmo::svn {

TextResult read_file(std::string path);
EmptyResult open_in_tool(std::string cmd, std::string path);

}  // namespace velmo::svn

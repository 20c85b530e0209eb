#pragma once
// Tree and repository operations: checkout, export, switch, merge, depth, copy, properties, patches.
#include <optional>
#include <string>

#include "svn/result.hpp"

namespace velmo::svn {

TextResult svn_checkout(std::string url, std::string dir, std::optional<std::string> username,
                        std::optional<std::string> password, std::optional<std::string> depth);
TextResult svn_export(std::string src, std::string dst);
TextResult svn_switch(std::string url, std::string path);
TextResult svn_merge(std::string source, std::string path, std::optional<std::string> revisions, bool preview);
TextResult svn_set_depth(std::string path, std::string depth);
// `rev`, when given, is the revision the source is taken from (a whole number); otherwise the newest.
TextResult svn_copy(std::string src, std::string dst, std::string message,
                    std::optional<std::string> rev = std::nullopt);
TextResult svn_propset(std::string path, std::string name, std::string value);
TextResult svn_propdel(std::string path, std::string name);
TextResult svn_apply_patch(std::string patch_file, std::string wc);
TextResult svn_create_patch(std::string target, std::string out_file);

}  // namespace velmo::svn

/*
 * Gives tests a real svn repository and its checkout: the constructor makes the repository below
 * base, creates trunk, tags and assets in one commit, and checks it out into base/wc. Every svn
 * call goes through the member svn, so each uses the configuration folder below base/home.
 */
#include "plugin_checkout.hpp"

#include <stdexcept>

#include "support/repositories.hpp"
#include "support/tree.hpp"
#include "svn/xml_reader.hpp"

namespace velmo::test {

namespace fs = std::filesystem;

SvnWorkingCopy::SvnWorkingCopy(const fs::path& base) : base_(base), wc_(base / "wc") {
  const std::string url = make_repository(base_ / "repo");
  svn({"mkdir", "--parents", "-m", "layout", url + "/trunk", url + "/tags", url + "/assets"});
  svn({"checkout", "-q", url, wc_.string()});
}

std::string SvnWorkingCopy::svn(std::vector<std::string> args) const {
  // The option goes right after the subcommand, so args must not be empty: {"status","--xml",p}
  // becomes {"status","--config-dir",<base>/home/.subversion,"--xml",p}.
  args.insert(args.begin() + 1, {"--config-dir", (base_ / "home" / ".subversion").string()});
  return velmo::test::svn(std::move(args));
}

void SvnWorkingCopy::commit_trunk(const std::map<std::string, std::string>& files) const {
  write_tree(trunk(), files);
  // --force lets add walk into the already versioned trunk and add only the new files.
  svn({"add", "-q", "--force", trunk().string()});
  svn({"commit", "-q", "-m", "files", wc_.string()});
}

std::map<std::string, std::string> SvnWorkingCopy::trunk_status() const {
  const std::string xml = svn({"status", "--xml", trunk().string()});
  auto status = velmo::svn::xml::parse_svn_xml<velmo::svn::xml::StatusXml>(xml);
  if (!status) throw std::runtime_error("bad status xml (" + status.error() + "): " + xml);
  std::map<std::string, std::string> items;
  for (const auto& target : status->target)
    for (const auto& entry : target.entry)
      items[fs::relative(entry.path, trunk()).generic_string()] = entry.wc_status.item;
  return items;
}

}  // namespace velmo::test

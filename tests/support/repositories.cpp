#include "support/repositories.hpp"

#include "support/program_run.hpp"

namespace velmo::test {

std::string make_repository(const std::filesystem::path& folder) {
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path());
  run_checked({"svnadmin", "create", folder.string()});
  return "file://" + std::filesystem::absolute(folder).string();
}

void checkout(const std::string& url, const std::filesystem::path& dir) {
  run_checked({"svn", "checkout", "--non-interactive", "--", url, dir.string()});
}

std::string svn(std::vector<std::string> args) {
  args.insert(args.begin(), "svn");
  // Puts --non-interactive right after the subcommand, so {"status", "wc"} runs as svn status
  // --non-interactive wc; with no arguments the option simply follows svn.
  args.insert(args.begin() + (args.size() > 1 ? 2 : 1), "--non-interactive");
  return run_checked(std::move(args));
}

RepositoryWithCheckout make_repository_with_checkout(const std::filesystem::path& root) {
  RepositoryWithCheckout made;
  made.url = make_repository(root / "repo");
  made.wc = root / "wc";
  checkout(made.url, made.wc);
  return made;
}

}  // namespace velmo::test

#include "svn/file_cat.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

#include "svn/arguments.hpp"
#include "svn/queries.hpp"
#include "svn/runner.hpp"

namespace velmo::svn {
namespace {

// The size svn list gives for the file, when it gives one. Asked only once cat has passed the limit:
// a list before every cat would reach the server for a base that cat reads from the working copy.
std::optional<uint64_t> listed_size(const std::string& target) {
  auto entries = svn_list(target);
  if (!entries || entries->size() != 1 || !entries->front().size) return std::nullopt;
  const std::string& text = *entries->front().size;
  uint64_t size = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return size;
}

// svn:mime-type of the target as svn proplist reads it; absent when unset or not readable.
std::optional<std::string> mime_type_of(const std::string& target) {
  auto props = svn_proplist(target);
  if (!props) return std::nullopt;
  const auto found = std::ranges::find(*props, std::string_view("svn:mime-type"), &PropEntry::name);
  if (found == props->end()) return std::nullopt;
  return found->value;
}

}  // namespace

Result<CatBytes> cat_within_limit(std::string target, std::optional<std::string> rev) {
  std::vector<std::string> options;
  const bool has_rev = rev && !rev->empty();
  if (has_rev) {
    options.emplace_back("-r");
    options.push_back(std::move(*rev));
  }
  auto out = run_svn({.subcommand = "cat",
                      .options = std::move(options),
                      .operands = {literal_target(target)},
                      .kind = RunKind::query,
                      .output_limit = shown_file_limit});
  if (!out) return std::unexpected(std::move(out.error()));
  if (!out->output_limit_reached) return CatBytes{std::move(out->out), std::nullopt};
  // The listing's size is of the target's latest revision, so it is asked only without a revision.
  return CatBytes{std::nullopt, has_rev ? std::nullopt : listed_size(target)};
}

Result<ShownFile> svn_cat_shown(std::string target, std::optional<std::string> rev) {
  if (auto mime = mime_type_of(target); mime && !is_text_mime_type(*mime)) return ShownFile{ShownKind::binary, {}, {}};
  auto cat = cat_within_limit(std::move(target), std::move(rev));
  if (!cat) return std::unexpected(std::move(cat.error()));
  if (!cat->bytes) return too_large_file(cat->size);
  return shown_file_of(std::move(*cat->bytes));
}

}  // namespace velmo::svn

#include "svn/pair_externals.hpp"

#include <algorithm>
#include <array>
#include <deque>

#include "common/text.hpp"
#include "svn/arguments.hpp"
#include "svn/credential_scope.hpp"
#include "svn/externals.hpp"
#include "svn/xml_reader.hpp"
#include "svn/xml_records.hpp"

namespace velmo::svn::detail {
namespace {

// Externals reached through externals are followed this deep and this many in all; beyond, the
// rest counts as unreadable.
constexpr size_t deepest_nesting = 8;
constexpr size_t most_externals = 256;

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::ranges::find(words, word) != words.end();
}

// The operand without the peg revision svn would cut off it.
std::string_view peg_cut(std::string_view operand) {
  for (size_t i = operand.size(); i-- > 0;) {
    if (operand[i] == '/') break;
    if (operand[i] == '@') return operand.substr(0, i);
  }
  return operand;
}

bool is_full_url(std::string_view text) { return is_url(text) && !text.starts_with("^/"); }

// The working-copy paths a second run looks at: operands, and a selection that may travel in a
// targets file, as the first run had them.
struct WorkingCopyTargets {
  Args operands;
  Args targets;
};

// A read of the repository with the pair: its deadline is the queries'.
SvnCall query(std::string subcommand, Args options, Args operands) {
  return {.subcommand = std::move(subcommand),
          .options = std::move(options),
          .operands = std::move(operands),
          .kind = RunKind::query};
}

SvnCall query_of(std::string subcommand, Args options, const WorkingCopyTargets& where) {
  SvnCall call = query(std::move(subcommand), std::move(options), where.operands);
  call.targets = where.targets;
  return call;
}

// A folder (or file) whose svn:externals is read: where it is, for the note; its URL and its
// repository's root, for the relative forms; its definition.
struct Holder {
  std::string where;
  std::string url;
  std::string root;
  std::string description;
};

// An external to look into: its resolved URL with the revisions svn would fetch it at.
struct Pending {
  std::string where;
  std::string url;
  std::optional<std::string> peg;
  std::optional<std::string> revision;
  size_t depth = 0;
};

struct Verdict {
  std::vector<std::string> left_out;  // "where (URL as written)"
  size_t found = 0;
};

std::string joined_path(std::string_view base, std::string_view name) {
  std::string joined(base);
  if (!joined.empty() && !joined.ends_with('/')) joined.push_back('/');
  joined.append(name);
  return joined;
}

Result<xml::PropgetXml> definitions(SvnCall call, const RunWithPair& run) {
  auto out = run(std::move(call));
  if (!out) return std::unexpected(std::move(out.error()));
  return xml::parse_svn_xml<xml::PropgetXml>(*out);
}

// The svn:externals values of one propget document, each with where it is set; false when a value
// cannot be read as text.
bool collect_values(xml::PropgetXml&& doc, std::vector<std::pair<std::string, std::string>>& values) {
  for (auto& target : doc.target) {
    for (auto& property : target.property) {
      if (property.name != "svn:externals") continue;
      if (property.encoding || !target.path) return false;
      values.emplace_back(*target.path, property.text.value_or(""));
    }
  }
  return true;
}

struct InfoOfOne {
  std::string url;
  std::string root;
  std::string revision;
};

std::optional<InfoOfOne> info_of(SvnCall call, const RunWithPair& run) {
  auto out = run(std::move(call));
  if (!out) return std::nullopt;
  auto doc = xml::parse_svn_xml<xml::InfoXml>(*out);
  if (!doc || !doc->entry.url || !doc->entry.repository || !doc->entry.repository->root) return std::nullopt;
  return InfoOfOne{*doc->entry.url, *doc->entry.repository->root, doc->entry.revision.value_or("")};
}

Args revision_options(const std::optional<std::string>& revision) {
  if (!revision) return {};
  return {"-r", *revision};
}

// Judges each item of the holders and, for those on the server, the definitions their own
// contents hold, read from the server.
Verdict judge(std::vector<Holder> holders, std::string_view server, const RunWithPair& run) {
  Verdict verdict;
  std::deque<Pending> pending;
  const auto judge_holder = [&](const Holder& holder, size_t depth) {
    const auto items = parse_externals(holder.description);
    if (!items) {
      verdict.left_out.push_back(holder.where + " (svn:externals ilegible)");
      return;
    }
    for (const auto& item : *items) {
      ++verdict.found;
      const std::string where = joined_path(holder.where, item.target);
      const auto url = resolve_external_url(item.url, holder.url, holder.root);
      if (!url || url_server(*url) != server || depth >= deepest_nesting || verdict.found > most_externals) {
        verdict.left_out.push_back(where + " (" + item.url + ")");
        continue;
      }
      pending.push_back({where, *url, item.peg, item.revision ? item.revision : item.peg, depth + 1});
    }
  };
  for (const auto& holder : holders) judge_holder(holder, 0);
  while (!pending.empty()) {
    const Pending next = std::move(pending.front());
    pending.pop_front();
    const std::string operand = next.url + "@" + next.peg.value_or("");
    Args info = {"--xml", "--non-interactive"};
    std::ranges::copy(revision_options(next.revision), std::back_inserter(info));
    const auto found = info_of(query("info", std::move(info), {operand}), run);
    // The property's name goes before the options, as svn's usage writes it.
    Args propget = {"svn:externals", "-R", "--xml", "--non-interactive"};
    std::ranges::copy(revision_options(next.revision), std::back_inserter(propget));
    std::vector<std::pair<std::string, std::string>> values;
    auto doc = found ? definitions(query("propget", std::move(propget), {operand}), run)
                     : Result<xml::PropgetXml>(std::unexpected(""));
    if (!doc || !collect_values(std::move(*doc), values)) {
      verdict.left_out.push_back(next.where + " (" + next.url + ")");
      continue;
    }
    for (auto& [url, description] : values) {
      // The URL under the external's own: where it lies below the external's place.
      std::string where = next.where;
      if (url.starts_with(found->url) && url.size() > found->url.size())
        where = joined_path(where, std::string_view(url).substr(found->url.size() + 1));
      judge_holder(Holder{std::move(where), url, found->root, std::move(description)}, next.depth);
    }
  }
  return verdict;
}

std::string left_out_note(const std::vector<std::string>& left_out) {
  std::string names;
  for (const auto& name : left_out) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return common::format_template(externals_left_out_text, {names}) + "\n";
}

// The holders of the working-copy targets: every folder below them that sets svn:externals.
std::optional<std::vector<Holder>> working_copy_holders(const WorkingCopyTargets& where, const RunWithPair& run) {
  auto doc = definitions(query_of("propget", {"svn:externals", "-R", "--xml"}, where), run);
  std::vector<std::pair<std::string, std::string>> values;
  if (!doc || !collect_values(std::move(*doc), values)) return std::nullopt;
  std::vector<Holder> holders;
  for (auto& [path, description] : values) {
    const auto info = info_of(query("info", {"--xml"}, {literal_target(path)}), run);
    if (!info) return std::nullopt;
    holders.push_back({path, info->url, info->root, std::move(description)});
  }
  return holders;
}

// The second run of a working copy: an update of the same targets to the revision the first run
// left them at, which changes nothing but the externals.
Result<std::string> update_externals(const WorkingCopyTargets& where, const RunWithPair& run) {
  auto out = run(query_of("info", {"--xml"}, where));
  if (!out) return std::unexpected(std::move(out.error()));
  auto doc = xml::parse_svn_xml<xml::InfoListXml>(*out);
  if (!doc) return std::unexpected(std::move(doc.error()));
  std::vector<std::string> revisions;
  for (const auto& entry : doc->entry) revisions.push_back(entry.revision.value_or(""));
  const bool one_revision = !revisions.empty() && std::ranges::count(revisions, revisions.front()) ==
                                                      static_cast<std::ptrdiff_t>(revisions.size());
  if (one_revision) {
    return run({.subcommand = "update",
                .options = {"--non-interactive", "-r", revisions.front()},
                .operands = where.operands,
                .targets = where.targets});
  }
  std::string output;
  for (const auto& entry : doc->entry) {
    if (!entry.path || !entry.revision) continue;
    auto updated = run({.subcommand = "update",
                        .options = {"--non-interactive", "-r", *entry.revision},
                        .operands = {literal_target(*entry.path)}});
    if (!updated) return updated;
    output += *updated;
  }
  return output;
}

Result<std::string> working_copy_flow(const WorkingCopyTargets& where, std::string_view server,
                                      const RunWithPair& run) {
  auto holders = working_copy_holders(where, run);
  if (!holders) return left_out_note({"svn:externals ilegible"});
  const auto verdict = judge(std::move(*holders), server, run);
  if (!verdict.left_out.empty()) return left_out_note(verdict.left_out);
  if (verdict.found == 0) return std::string();
  return update_externals(where, run);
}

// The externals a URL defines below it, read from the server and judged, with the revision read.
struct ServerVerdict {
  Verdict verdict;
  std::string revision;
};

std::optional<ServerVerdict> judge_on_server(const std::string& source, std::string_view server,
                                             const RunWithPair& run) {
  const auto found = info_of(query("info", {"--xml", "--non-interactive"}, {source}), run);
  if (!found) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> values;
  auto doc = definitions(
      query("propget", {"svn:externals", "-R", "--xml", "--non-interactive", "-r", found->revision}, {source}), run);
  if (!doc || !collect_values(std::move(*doc), values)) return std::nullopt;
  std::vector<Holder> holders;
  for (auto& [url, description] : values) holders.push_back({url, url, found->root, std::move(description)});
  return ServerVerdict{judge(std::move(holders), server, run), found->revision};
}

// An export from a URL: the definitions are read from the server at the revision found now, and
// the second run exports that revision again over the first, externals included.
Result<std::string> export_flow(const SvnCall& call, std::string_view server, const RunWithPair& run) {
  if (call.operands.size() != 1 || !call.destination) return left_out_note({"svn:externals ilegible"});
  const std::string& source = call.operands.front();
  const auto judged = judge_on_server(source, server, run);
  if (!judged) return left_out_note({std::string(peg_cut(source))});
  if (!judged->verdict.left_out.empty()) return left_out_note(judged->verdict.left_out);
  if (judged->verdict.found == 0) return std::string();
  return run({.subcommand = "export",
              .options = {"--non-interactive", "--force", "-r", judged->revision},
              .operands = {source},
              .destination = call.destination});
}

// A copy from the repository into a working copy: the externals of its sources on other servers
// are named; those on the pair's server come with the next update of that working copy.
Result<std::string> copy_flow(const SvnCall& call, std::string_view server, const RunWithPair& run) {
  std::vector<std::string> left_out;
  for (size_t i = 0; i + 1 < call.operands.size(); ++i) {
    const std::string& source = call.operands[i];
    if (!is_full_url(peg_cut(source))) continue;
    const auto judged = judge_on_server(source, server, run);
    if (!judged) {
      left_out.emplace_back(peg_cut(source));
      continue;
    }
    std::ranges::copy(judged->verdict.left_out, std::back_inserter(left_out));
  }
  return left_out.empty() ? std::string() : left_out_note(left_out);
}

}  // namespace

bool fetches_externals(const SvnCall& call) {
  if (std::ranges::find(call.options, std::string_view("--ignore-externals")) != call.options.end()) return false;
  const std::string_view subcommand = call.subcommand;
  if (is_one_of(subcommand, {"checkout", "update", "switch"})) return true;
  const auto& operands = call.operands;
  // An export of a working copy copies its externals from disk and asks no server.
  if (subcommand == "export") return !operands.empty() && is_full_url(peg_cut(operands.front()));
  // A copy from the repository into a working copy fetches the externals of what it copies.
  if (subcommand != "copy" || operands.size() < 2) return false;
  return !is_url(peg_cut(operands.back())) &&
         std::any_of(operands.begin(), operands.end() - 1,
                     [](const std::string& operand) { return is_full_url(peg_cut(operand)); });
}

Result<std::string> fetch_externals_on_server(const SvnCall& call, std::string_view server, const RunWithPair& run) {
  const std::string_view subcommand = call.subcommand;
  if (subcommand == "export") return export_flow(call, server, run);
  if (subcommand == "copy") return copy_flow(call, server, run);
  WorkingCopyTargets where;
  if (subcommand == "update") {
    where = {call.operands, call.targets};
    if (where.operands.empty() && where.targets.empty()) where.operands.emplace_back(".");
  } else if (subcommand == "switch") {
    where.operands.push_back(call.operands.size() >= 2 ? call.operands[1] : ".");
  } else {
    // A checkout of one URL into the folder named after it.
    if (call.operands.size() != 1 || !call.destination || is_url(peg_cut(*call.destination)))
      return left_out_note({"svn:externals ilegible"});
    where.operands.push_back(*call.destination);
  }
  return working_copy_flow(where, server, run);
}

}  // namespace velmo::svn::detail

/*
 * Reads the .distignore text line by line, skipping the same blank and '#' lines as
 * distignore_rules, and gives a non-blocking finding for each rule the matcher reads differently
 * from how it is written. Rules starting with '/' are checked against the files shippable_files
 * already put aside. For each such rule it counts the removed files that lie below the top level.
 */
#include "wp/distignore_findings.hpp"

#include "common/glob.hpp"
#include "common/text.hpp"
#include "wp/file_set.hpp"
#include "wp/inspection.hpp"

namespace velmo::wp {

namespace {

std::string quoted(std::string_view rule) { return "«" + std::string(rule) + "»"; }

// What a rule rooted at the plugin folder would remove: the path itself, what lies below it, or
// a top-level name its glob matches.
bool rooted_match(std::string_view rule, std::string_view path) {
  // The rule as an exact path or as a folder prefix. When the path holds no '/', substr takes the
  // whole path as its top-level name.
  if (path == rule) return true;
  if (path.size() > rule.size() && path.starts_with(rule) && path[rule.size()] == '/') return true;
  const size_t slash = path.find('/');
  return common::glob_match(rule, path.substr(0, slash));
}

}  // namespace

std::vector<InspectionWarning> distignore_rule_findings(std::string_view distignore_text,
                                                        const std::vector<std::string>& ignored_files) {
  std::vector<InspectionWarning> findings;
  for (size_t pos = 0; pos < distignore_text.size();) {
    const std::string_view line = common::trim_white_space(common::next_line(distignore_text, pos));
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '!') {
      findings.push_back(new_warning("distignore_negation", false,
                                     quoted(line) + " en .distignore no vuelve a incluir nada: Velmo no lee las "
                                                    "reglas que empiezan por «!»."));
      continue;
    }
    // The rule as the matcher holds it (distignore_rules).
    std::vector<std::string> rule = distignore_rules(line);
    // A line made only of slashes yields no rule.
    if (rule.empty()) continue;
    const std::string& bare = rule.front();
    if (bare.find('/') != std::string::npos && bare.find_first_of("*?") != std::string::npos) {
      findings.push_back(new_warning("distignore_path_wildcard", false,
                                     quoted(line) + " en .distignore no quita nada: Velmo no aplica comodines en "
                                                    "reglas con «/»."));
      continue;
    }
    // distignore_rules strips the leading '/', so the matcher applies such a rule at any depth.
    // Only these rules are checked against the ignored files.
    if (line.front() != '/') continue;
    size_t below = 0;
    const std::string* first = nullptr;
    for (const auto& path : ignored_files) {
      // A file counts only when this rule removes it somewhere other than the top level. With rule
      // "/build", "src/build/a.js" counts but "build/a.js" does not.
      if (!distignore_matches(rule, path) || rooted_match(bare, path)) continue;
      // ignored_files is sorted, so the named file is the bytewise-first one.
      if (first == nullptr) first = &path;
      ++below;
    }
    if (first == nullptr) continue;
    std::string detail = quoted(line) + " en .distignore también quita " + *first;
    // Three counted files name the first one and add "(y 2 más)".
    if (below > 1) detail += " (y " + std::to_string(below - 1) + " más)";
    detail += ": Velmo aplica la regla en todas las carpetas, no solo en la raíz.";
    findings.push_back(new_warning("distignore_not_rooted", false, std::move(detail)));
  }
  return findings;
}

}  // namespace velmo::wp

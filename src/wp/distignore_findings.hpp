#pragma once
// The .distignore rules that the matcher (file_set.hpp) reads otherwise than authors usually
// mean them: each one is named by a finding that does not stop the release. The matcher itself
// stays as it is, since published trunks were made with it.
#include <string>
#include <string_view>
#include <vector>

#include "wp/release_records.hpp"

namespace velmo::wp {

// Findings, in line order, for the rules of `distignore_text` that start with '!', that hold both
// a '/' and a wildcard, or that start with '/' and removed one of `ignored_files` below the top
// level. `ignored_files` are the sorted paths the rules removed.
std::vector<InspectionWarning> distignore_rule_findings(std::string_view distignore_text,
                                                        const std::vector<std::string>& ignored_files);

}  // namespace velmo::wp

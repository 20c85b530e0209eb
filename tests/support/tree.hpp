#pragma once
// Real folders in tests beyond temp_folder.hpp: trees and links made by relative path, a socket,
// and a byte-for-byte picture of a tree with a comparison that lists only what differs.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace velmo::test {

// Writes each "path" with its content; a path ending in '/' makes an empty folder.
void write_tree(const std::filesystem::path& root, const std::map<std::string, std::string>& files);
// A symbolic link at `link` (its folders made) that leads to `target`.
void make_link(const std::filesystem::path& target, const std::filesystem::path& link);
// A Unix socket file at `path` (bound, then closed: the file stays).
void make_socket(const std::filesystem::path& path);

// Every entry below the root (links not followed): kind, bytes of files, targets of links.
using Picture = std::map<std::string, std::string>;
Picture snapshot(const std::filesystem::path& root);

// For EXPECT_PRED_FORMAT2: a failure lists only what differs (entries on one side only, entries
// whose kind or content differ, long contents by size and first differing byte), not both trees.
::testing::AssertionResult SameTree(const char* a_text, const char* b_text, const Picture& a, const Picture& b);
#define EXPECT_SAME_TREE(a, b) EXPECT_PRED_FORMAT2(::velmo::test::SameTree, a, b)

}  // namespace velmo::test

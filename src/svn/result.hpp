#pragma once
#include <expected>
#include <string>

namespace velmo::svn {

// Every operation yields its value or one error text that the user reads.
template <typename T>
using Result = std::expected<T, std::string>;
using TextResult = Result<std::string>;
using EmptyResult = Result<void>;

}  // namespace velmo::svn

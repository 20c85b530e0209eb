#pragma once
// A text of many megabytes (a file's contents) turned into its JSON string inside its own buffer:
// the escapes are written from the back, so no second buffer of the text's size is ever touched.
// Fresh memory costs a page fault per page on first write, more than the escaping itself.
#include <string>
#include <string_view>

namespace velmo::common {

// `before`, the JSON string of `text` (by json_string's rule) and `after`, in one text. Written in
// text's own buffer when the text is valid UTF-8; otherwise (bytes to replace by U+FFFD) written
// forwards into a new one, with the same result.
std::string json_string_in_place(std::string text, std::string_view before = {}, std::string_view after = {});

}  // namespace velmo::common

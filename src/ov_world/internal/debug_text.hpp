// This file defines `debug_quoted`, the quoted debug form in which log lines show a text read from a file,
// so that odd characters in it read unambiguously.
#pragma once

#include <string>
#include <string_view>

namespace ov_world::internal {

// `text` (UTF-8; an invalid byte reads as U+FFFD) in double quotes, with a backslash before every double quote
// and backslash, tab, CR and LF as \t, \r and \n, and every other control or non-printable character
// (format characters such as the byte-order mark, separators other than the plain space, private use) as
// \u{hex}: "12 x", "\u{feff}0 0".
std::string debug_quoted(std::string_view text);

}  // namespace ov_world::internal

// This file defines the quoting of a text as a JSON string value, for bodies built by hand key by key (the
// crash report upload).
#pragma once

#include <string>
#include <string_view>

namespace ov_platform {

// Appends `text` (valid UTF-8) to `buffer` as a JSON string: in double quotes, with tab, line feed, carriage
// return, double quote and backslash written as their two-character escapes, other characters below 32 as
// \u00XX (lowercase hexadecimal), and everything else, 127 and non-ASCII included, unchanged.
void append_json_string(std::string& buffer, std::string_view text);

}  // namespace ov_platform

// This file defines how text from outside (peers' chat and names, service and realm texts) is made fit for
// the interface: invalid UTF-8 becomes U+FFFD and a text past 4,096 bytes is cut on a character boundary
// with "…". The tree's builders, the HUD feed and the speech bubbles take every text through here, so a
// range into their buffers always falls on character boundaries and fits 16-bit line offsets.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ov_app::ui::text {

// The longest interface text in bytes, the ellipsis included.
inline constexpr std::size_t kMaxText = 4096;
// "…" in UTF-8.
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// True when `at` is 0, the end, or the start of a character of `text`.
bool is_boundary(std::string_view text, std::size_t at);

// True when `pos` is within `text` and on a character boundary.
bool is_valid_caret(std::string_view text, std::size_t pos);

// `pos` cut to the text's length and moved back to a character boundary.
std::size_t snap_back(std::string_view text, std::size_t pos);

// `text` made fit: itself when it already is, else a cleaned copy kept in `scratch`.
std::string_view clean(std::string_view text, std::string& scratch);

// Number of characters (Unicode scalar values) of valid UTF-8 text.
std::size_t char_count(std::string_view text);

}  // namespace ov_app::ui::text

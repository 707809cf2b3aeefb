// This file defines the short world codes players read aloud, type or paste: six characters from an alphabet
// without look-alikes ("ABCDEFGHJKLMNPQRSTUVWXYZ23456789"), shown as two groups of three ("ABC-DEF"). The game
// service issues codes; the program only cleans, formats, checks and shows them. The shown dash is never
// part of the code sent to the service.
#pragma once

#include <string>
#include <string_view>

namespace ov_net::code {

// The 32 characters a code is made of.
inline constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// The number of characters of a code.
inline constexpr std::size_t kCodeLength = 6;

// Only the ASCII letters and digits of `text`, in order, with a to z made upper case; everything else
// (spaces, dashes, punctuation, non-ASCII characters) is dropped.
std::string normalize(std::string_view text);

// True when `text` is exactly six characters of the alphabet (upper case only).
bool is_valid(std::string_view text);

// "ABC-DEF" for six ASCII bytes; any other text comes back unchanged.
std::string display(std::string_view text);

// What the code field shows while a player types or pastes: the part after "/join/" of a pasted link (up to
// the first character that is not a letter, digit or dash), normalized, cut to six characters, with a dash
// after the third once there are four or more.
std::string from_typed(std::string_view text);

}  // namespace ov_net::code

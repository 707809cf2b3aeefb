/*
 * Turns typed or pasted text into a world code and formats it for showing. Cleaning does not check
 * the alphabet: a typed 0 or O survives normalize and from_typed, and is_valid turns it down.
 */
#include "ov_net/code.hpp"

#include <algorithm>

namespace ov_net::code {
namespace {

bool is_ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

constexpr std::string_view kJoinPath = "/join/";

}  // namespace

std::string normalize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (!is_ascii_alnum(c)) continue;
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

bool is_valid(std::string_view text) {
  return text.size() == kCodeLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return kAlphabet.find(c) != std::string_view::npos; });
}

std::string display(std::string_view text) {
  // Where char is signed, a byte such as 0xC3 is negative and would pass the comparison without
  // the cast.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (text.size() != kCodeLength || !ascii) return std::string(text);
  std::string out(text.substr(0, 3));
  out.push_back('-');
  out.append(text.substr(3));
  return out;
}

std::string from_typed(std::string_view text) {
  std::string_view kept = text;
  if (const auto at = text.find(kJoinPath); at != std::string_view::npos) {
    kept = text.substr(at + kJoinPath.size());
    // The link's tail must go before normalizing: "ab?from=mail" would otherwise become "ABFROM".
    const auto end = std::find_if(kept.begin(), kept.end(), [](char c) { return !is_ascii_alnum(c) && c != '-'; });
    kept = kept.substr(0, static_cast<std::size_t>(end - kept.begin()));
  }
  std::string code = normalize(kept);
  if (code.size() > kCodeLength) code.resize(kCodeLength);
  // Three characters get no dash, so deleting the D of "ABC-D" leaves "ABC-", which comes back as
  // "ABC".
  if (code.size() >= 4) code.insert(3, 1, '-');
  return code;
}

}  // namespace ov_net::code

/*
 * Works on raw UTF-8 bytes: `is_boundary` is the test that the caret helpers and `clean` rely on
 * to avoid splitting a character.
 */
#include "ov_app/ui/text.hpp"

#include "ov_base/utf8.hpp"

#include <algorithm>

namespace ov_app::ui::text {

bool is_boundary(std::string_view text, std::size_t at) {
  // Continuation bytes have the form 10xxxxxx. A position past the end counts as a boundary too,
  // so `is_valid_caret` checks the length itself.
  return at == 0 || at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

bool is_valid_caret(std::string_view text, std::size_t pos) {
  return pos <= text.size() && is_boundary(text, pos);
}

std::size_t snap_back(std::string_view text, std::size_t pos) {
  pos = std::min(pos, text.size());
  while (!is_boundary(text, pos)) --pos;
  return pos;
}

std::string_view clean(std::string_view text, std::string& scratch) {
  // Most interface text is short ASCII: no decoding needed.
  if (text.size() <= kMaxText &&
      std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return text;
  }
  if (ov_base::is_valid_utf8(text)) {
    if (text.size() <= kMaxText) return text;
  } else {
    // A replacement character takes three bytes, so the repaired text can be longer than the input
    // and its size is checked again.
    scratch = ov_base::from_utf8_lossy(text);
    text = scratch;
    if (text.size() <= kMaxText) return text;
  }
  std::size_t keep = kMaxText - kEllipsis.size();
  while (!is_boundary(text, keep)) --keep;
  // `text` may be a view into `scratch`, so the cut copy is finished before `scratch` is
  // overwritten.
  std::string cut(text.substr(0, keep));
  cut += kEllipsis;
  scratch = std::move(cut);
  return scratch;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

}  // namespace ov_app::ui::text

// This file defines `TextLines`, the line cursor that the readers of the world's small text files share
// (regions, cave glows, waterfalls, tile index lists). A line ends at LF, and one CR directly before the LF
// is dropped; a last line without LF counts, and a final LF does not start an empty line after it. The
// readers split lines into words themselves (`ov_base::split_whitespace`).
#pragma once

#include <optional>
#include <string_view>

namespace ov_world {

// The lines of a text, one at a time, as views into it. The text must outlive the cursor.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : rest_(text) {}

  // The next line without its ending, or nothing when the text is used up.
  std::optional<std::string_view> next() {
    if (done_ || rest_.empty()) {
      done_ = true;
      return std::nullopt;
    }
    std::string_view line = rest_;
    const std::size_t lf = rest_.find('\n');
    if (lf == std::string_view::npos) {
      rest_ = {};
      done_ = true;
    } else {
      line = rest_.substr(0, lf);
      rest_.remove_prefix(lf + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    return line;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

}  // namespace ov_world

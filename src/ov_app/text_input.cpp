#include "ov_app/text_input.hpp"

#include <algorithm>

namespace ov_app::text_input {
namespace {

// Compared as floats, one by one: an area holding a NaN is never the same.
bool same_area(const Area& a, const Area& b) {
  return std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) { return x == y; });
}

bool same_rects(const std::vector<Area>& a, const std::vector<Area>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_area);
}

}  // namespace

void sync_text_input(TextInputRequest& request, ov_platform::input::text::TextInput& field) {
  if (!std::exchange(request.editing, false)) {
    if (std::exchange(request.edit_marker, false)) {
      request.stop = true;
      request.start.reset();
    }
    request.edit_flag = false;
    request.rects.clear();
  }

  if (std::exchange(request.stop, false)) {
    field.end();  // forbids the input method when the field was active
    request.handed_over = 0;
  }

  if (std::optional<TextStart> start = std::exchange(request.start, std::nullopt)) {
    // The field cuts the text to the limit, empties the composition, puts the caret at the end, forgets
    // typed text and pastes meant for another field, allows the input method and places its area.
    field.begin(start->text, static_cast<std::size_t>(start->max_chars), start->caret_area, start->option != 0);
    request.handed_over = 1;
    request.handed_area = start->caret_area;
    request.edit_flag = false;
  }

  if (const auto selection = std::exchange(request.selection, std::nullopt); selection && field.active()) {
    // The field clamps both ends and moves them back to character boundaries; the caret takes the end.
    field.select(selection->second, selection->first);
  }

  if (const std::uint32_t word = std::exchange(request.caret_update, 0); (word & 1) != 0) {
    if (request.handed_over == 0 || !same_area(request.caret_area, request.handed_area)) {
      field.set_area(request.caret_area);  // reaches the window only while the field is edited
      request.handed_over = word;
      request.handed_area = request.caret_area;
    }
  }

  if (!same_rects(request.rects, request.previous_rects)) request.previous_rects = request.rects;
}

}  // namespace ov_app::text_input

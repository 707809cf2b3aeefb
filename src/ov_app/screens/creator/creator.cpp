/*
 * Runs the knight creator as a screen rebuilt from CreatorState on each frame. creator_screen
 * hands the figure to the portrait painter, has the tree built, lets the input turn into events on
 * that tree, and then matches the events against the keys that the build stored in the state.
 * Matching events edit the looks, the turn or the name, and most edits of the looks first push the
 * old looks on the undo history. "Done" sends one request to the account, and a later frame takes
 * its answer and resets the state. The tree shows an edit one frame after it is made, while the
 * figure is handed over again in the same frame.
 */
#include "ov_app/screens/creator/creator.hpp"

#include "ov_app/account/errors.hpp"
#include "ov_app/account/requests.hpp"
#include "ov_app/account/rules.hpp"
#include "ov_app/ui/back_footer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

namespace ov_app::ui::screens::creator {
namespace {

namespace looks = ov_rules::looks;
using tree::Align;
using tree::Direction;
using tree::EventKind;
using tree::NodeKind;
using tree::SizeRule;
using tree::UiStyle;

// The index here is CreatorState::step, and the rows of kStepFields follow the same order; "Voice"
// at 4 is also the step that build tests for by number.
constexpr std::array<std::string_view, kSteps> kStepLabels = {"Kind", "Face", "Hair", "Arms", "Voice"};
// 255 ends a row, and build stops at the first one, so a real field placed after it would not be
// shown. The rows hold 5 + 4 + 3 + 4 + 1 = 17 fields, each in one step.
constexpr std::array<std::array<std::uint8_t, 5>, kSteps> kStepFields = {{
    {looks::kFolk, looks::kFrame, looks::kBuild, looks::kHeight, looks::kAge},
    {looks::kSkin, looks::kExpression, looks::kNose, looks::kEyes, 255},
    {looks::kHairStyle, looks::kHairColour, looks::kBeard, 255, 255},
    {looks::kMainColour, looks::kSecondColour, looks::kPattern, looks::kEmblem, 255},
    {looks::kVoice, 255, 255, 255, 255},
}};
// Indexed by the field's number in the looks, not by its place on the screen: "Years" stands
// twelfth here although its stepper is in the first step.
constexpr std::array<std::string_view, looks::kFieldCount> kFieldNames = {
    "Folk", "Body", "Build", "Height", "Skin", "Face", "Nose", "Eyes", "Hair", "Hair colour", "Beard", "Years",
    "Voice", "First colour", "Second colour", "Pattern", "Emblem"};
constexpr std::array<std::string_view, 6> kSlighterFaces = {"Plain", "Kind", "Calm", "Stern", "Cheerful", "Bright"};
// The position of a swatch is the option value it sets, so reordering the colours changes which
// skin a click chooses.
constexpr std::array<std::uint32_t, 12> kSkinSwatches = {0xf6dcc8, 0xf0cdb2, 0xe8bf9e, 0xdfb08c, 0xd2a27a, 0xc49069,
                                                         0xb27c55, 0x9c6844, 0x855536, 0x6c432a, 0x55341f, 0x3e2617};
constexpr std::array<std::uint32_t, 8> kEyeSwatches = {0x3a2414, 0x5c3a1e, 0x7a6030, 0x4c7a3a,
                                                       0x7a8288, 0x3c66a0, 0x8ab4d8, 0xb07a20};
// Already in the tree's 0xAABBGGRR order, unlike the swatches above, so it must not go through
// opaque: red is b8, green a8 and blue 88.
constexpr std::uint32_t kMuted = 0xff88a8b8;
constexpr std::uint32_t kWarning = 0xff50a0f0;
// Radians for one press of the turn stepper, about 23 degrees, so sixteen presses bring the figure
// a little past a full round.
constexpr double kTurnStep = 0.4;
// Radians a drag turns the figure per interface unit of horizontal motion.
constexpr double kDragTurn = 0.012;
// Option values of the folk and frame fields; they must agree with the order of those options in
// the looks rules.
constexpr std::uint8_t kDwarf = 1;
constexpr std::uint8_t kSlighter = 1;

// The colours (0xRRGGBB) of a swatch field's options; empty for the other fields.
std::vector<std::uint32_t> swatches_of(std::size_t field) {
  // Entry j must be the colour of option j, since creator_screen sets the field to j when swatch j
  // is activated. An empty result makes build leave the grid out.
  switch (field) {
    case looks::kSkin: return {kSkinSwatches.begin(), kSkinSwatches.end()};
    case looks::kEyes: return {kEyeSwatches.begin(), kEyeSwatches.end()};
    case looks::kHairColour: {
      const auto hair = looks::hair_colour_swatches();
      return {hair.begin(), hair.end()};
    }
    case looks::kMainColour:
    case looks::kSecondColour: {
      std::vector<std::uint32_t> out;
      for (const looks::PaletteColour& c : looks::arms_palette()) out.push_back(c.rgb);
      return out;
    }
    default: return {};
  }
}

// Swaps red and blue and sets full alpha: 0xf6dcc8 becomes 0xffc8dcf6.
std::uint32_t opaque(std::uint32_t rgb) {
  // The tree's colours are 0xAABBGGRR.
  return 0xff000000u | ((rgb & 0xffu) << 16) | (rgb & 0xff00u) | ((rgb >> 16) & 0xffu);
}

// Gives the line shown under a field's stepper, or none. The views point at literals and so
// outlive the call, and the % 3 keeps a stray option value within the three notes.
std::optional<std::string_view> field_note(const Looks& l, std::size_t field) {
  const auto& f = l.fields;
  switch (field) {
    case looks::kFolk: {
      static constexpr std::array<std::string_view, 3> kNotes = {
          "Of middling height. Looks only: every folk plays the same.",
          "Short and broad, and most wear a beard. Looks only: every folk plays the same.",
          "Tall and slim, with pointed ears. Looks only: every folk plays the same."};
      return kNotes[f[looks::kFolk] % 3];
    }
    case looks::kHeight: return "Within your folk’s heights.";
    case looks::kAge: {
      static constexpr std::array<std::string_view, 3> kNotes = {"Smooth-faced.", "In their prime.",
                                                                 "Greying at the temples, lined, a heavier brow."};
      return kNotes[f[looks::kAge] % 3];
    }
    case looks::kVoice: return "How your knight sounds when it strikes, is hurt or falls.";
    case looks::kMainColour: return "Your tabard’s and shield’s main colour; also your name’s on the map and in chat.";
    case looks::kSecondColour:
      return f[looks::kPattern] == 0 ? "On a plain field, the emblem is in this colour." : "The pattern’s second colour.";
    case looks::kEmblem: return "Worn on the chest, the back and the shield.";
    case looks::kBeard:
      if (f[looks::kFolk] == kDwarf && f[looks::kFrame] == kSlighter) return "Every dwarf may wear a beard.";
      return std::nullopt;
    default: return std::nullopt;
  }
}

// An empty node that takes the free width of a row, which pushes what follows it to the row's far
// end.
void space(tree::Builder& b) {
  b.push(tree::named_key(b.key, "gap"), NodeKind::Space, tree::SpaceData{});
  b.last_node().width = SizeRule::fill();
  b.last_node().height = SizeRule::fixed(0);
}

std::uint64_t button(tree::Builder& b, std::string_view name, std::string_view label, bool enabled,
                     std::uint8_t style = 0, std::optional<std::string_view> tip = std::nullopt) {
  const std::uint8_t flags = b.flags;
  // The enabled flag is cleared for this one button and put back below; otherwise the nodes built
  // after it would be disabled too.
  if (!enabled) b.flags = static_cast<std::uint8_t>(flags & ~tree::kEnabled);
  const std::uint64_t key = b.button(name, label, style);
  // The tip goes to the builder's last node, so it must be set before anything else is pushed.
  if (tip) b.last_node().tip = b.tree->append_text(*tip);
  b.flags = flags;
  return key;
}

// Must run before the looks change, since it stores them as they are. With kHistory at 50, the
// 51st entry pushes out the oldest.
void remember(CreatorState& s) {
  s.history.push_back(s.looks);
  while (s.history.size() > kHistory) s.history.pop_front();
}

void set_field(CreatorState& s, std::size_t field, std::uint8_t value) {
  // Choosing the option already set adds no history entry, so "Undo" has no step that changes
  // nothing.
  if (s.looks.fields[field] == value) return;
  remember(s);
  s.looks.fields[field] = value;
}

// Starts from a blank state, so the name, message, undo history, turn, clock and keys go too.
// `looks` must not refer into `s`, because `s` is cleared before it is copied.
void reset(CreatorState& s, std::uint32_t mode, std::string knight_id, const Looks& looks) {
  s = CreatorState{};
  s.mode = mode;
  s.knight_id = std::move(knight_id);
  s.looks = looks;
}

// Lays out the whole page and writes the keys of its controls into the state. Boxes are pushed,
// entered, filled and left in strict nesting, and a child's key is derived from the box it is in,
// so names such as "step" can repeat in different rows.
void build(CreatorState& s, tree::UiTree& t, std::array<float, 2> size, portrait::PortraitState* portraits) {
  const float w = size[0], h = size[1];
  // This test, the margin, h1 and the fallback control height are worked out again in
  // picture_side; a change to one place must be made in both, or the picture no longer fits the
  // page.
  const bool low = h <= 480;
  const float margin = low ? 8.0f : std::clamp(0.08f * h, 16.0f, 80.0f);
  UiStyle root = tree::box_style(Direction::Column, 8, Align::Center);
  root.pad_top = margin;
  tree::Builder b = t.begin(size, root);
  const float control = b.control_height > 0 ? b.control_height : 40.0f;
  const float side = picture_side(size, control);
  // The picture may shrink to 120, but the stage around it stays at least 260 wide and centres it.
  const float column = std::max(side, 260.0f);
  const float whole = std::min(w - 32.0f, 960.0f);
  const float h1 = w <= 520 || low ? 24.0f : 48.0f;

  const std::uint64_t creator_key = tree::named_key(b.key, "creator");
  const std::uint32_t creator = b.push(creator_key, NodeKind::Box, tree::box_style(Direction::Column, 8, Align::Stretch));
  b.last_node().width = SizeRule::fixed(whole);
  const auto in_creator = b.enter(creator, creator_key);
  if (!low) {
    b.push(tree::named_key(b.key, "title"), NodeKind::Heading,
           tree::HeadingData{34.0f, b.tree->append_text(s.mode == 0 ? "New knight" : "Your knight’s looks")});
  }
  const std::uint64_t body_key = tree::named_key(b.key, "body");
  const std::uint32_t body = b.push(body_key, NodeKind::Box, tree::box_style(Direction::Row, h1 * 0.5f, Align::Start));
  const auto in_body = b.enter(body, body_key);

  // The stage: the picture, its turn, the helmet, the tools and the barber's note.
  const std::uint64_t stage_key = tree::named_key(b.key, "stage");
  const std::uint32_t stage = b.push(stage_key, NodeKind::Box, tree::box_style(Direction::Column, 8, Align::Center));
  b.last_node().width = SizeRule::fixed(column);
  const auto in_stage = b.enter(stage, stage_key);
  const std::uint64_t picture_key = tree::named_key(b.key, "picture");
  s.picture_key = picture_key;
  const std::uint32_t picture = b.push(picture_key, NodeKind::Box, tree::box_style(Direction::Column, 0, Align::Center));
  const auto in_picture = b.enter(picture, picture_key);
  // The picture is the whole square slot, the camera of which frames the figure from its feet to above its head;
  // without the portraits' painting it keeps its place empty.
  std::optional<std::array<float, 4>> uv;
  // Until the slot has been painted this frame, the image is pushed without texture coordinates
  // but at the same size, so the layout does not jump.
  if (portraits != nullptr && portrait::shown_this_frame(portraits->large[kCreatorSlot])) {
    uv = portrait::large_uv(kCreatorSlot);
  }
  b.image(uv, side, side);
  b.leave(in_picture, picture);
  s.turn_key = b.stepper("turn", "Turn", 80);
  b.last_node().tip = b.tree->append_text("Drag the knight, or step it round");
  s.helmet_key = button(b, "helmet", s.looks.helmet != 0 ? "Show helmet: on" : "Show helmet: off", true, 0,
                        "Others see your helmet on when this is on. Off: your face is seen.");
  const std::uint64_t tools_key = tree::named_key(b.key, "tools");
  const std::uint32_t tools = b.push(tools_key, NodeKind::Box, tree::box_style(Direction::Row, 8, Align::Center));
  const auto in_tools = b.enter(tools, tools_key);
  s.surprise_key = button(b, "surprise", "Surprise me", true);
  // Greyed out by the history as it stood before this frame's input.
  s.undo_key = button(b, "undo", "Undo", !s.history.empty());
  b.leave(in_tools, tools);
  if (!low) {
    b.para(s.mode == 0 ? "Only the hair and beard can change later, at a city’s barber."
                       : "Choose once, free: after this only the barber changes the hair and beard.",
           14, kMuted, column);
  }
  b.leave(in_stage, stage);

  // The side: the name, the steps, the fields of the step, the colour check and "done".
  const float free = whole - h1 - column - 24.0f - 12.0f;
  const std::uint64_t side_key = tree::named_key(b.key, "side");
  const std::uint32_t side_box = b.push(side_key, NodeKind::Box, tree::box_style(Direction::Column, 8, Align::Stretch));
  b.fill();
  const auto in_side = b.enter(side_box, side_key);
  // 0 means that there is no name field; creator_screen tests for it before focusing the field or
  // reading its events.
  s.name_key = 0;
  if (s.mode == 0) {
    const std::uint64_t name_row_key = tree::named_key(b.key, "name");
    const std::uint32_t name_row = b.push(name_row_key, NodeKind::Box, tree::box_style(Direction::Row, 8, Align::Center));
    const auto in_name = b.enter(name_row, name_row_key);
    b.label("Name", 16, 0);
    s.name_key = b.text_field("field", s.name, "3 to 20 letters, numbers, spaces, ' and -", false, 22);
    b.fill();
    b.leave(in_name, name_row);
    if (s.message) b.label(*s.message, 14, 3);
  }
  s.tabs_key = b.tabs("tabs", kStepLabels, s.step, 1);
  const std::uint64_t rows_key = tree::named_key(b.key, "rows");
  const std::uint32_t rows = b.push(rows_key, NodeKind::Box, tree::box_style(Direction::Column, 6, Align::Stretch));
  const auto in_rows = b.enter(rows, rows_key);
  // Cleared before the loop so that no key of the step shown last frame lingers. step_fields keeps
  // old entries, hence it may be read only below step_count.
  s.step_count = 0;
  s.step_keys = {};
  s.swatch_grids = {};
  for (const std::uint8_t field : kStepFields[std::min<std::size_t>(s.step, kSteps - 1)]) {
    if (field == 255) break;
    // Keys are made from the slot, not the field, so the first stepper of one step has the same
    // key as that of another; step_fields says which field it stands for now.
    const std::size_t slot = s.step_count++;
    s.step_fields[slot] = field;
    const std::uint64_t head_key = tree::index_key(tree::named_key(b.key, "head"), slot);
    const std::uint32_t head = b.push(head_key, NodeKind::Box, tree::box_style(Direction::Row, 10, Align::Center));
    b.last_node().width = SizeRule::fill();
    const auto in_head = b.enter(head, head_key);
    b.label(kFieldNames[field], 16, 0);
    space(b);
    s.step_keys[slot] = b.stepper("step", option_label(s.looks, field), 150);
    b.leave(in_head, head);
    const std::vector<std::uint32_t> colours = swatches_of(field);
    if (!colours.empty()) {
      UiStyle grid = tree::box_style(Direction::Grid, 6, Align::Center);
      // Uses the width computed above because the tree has not been laid out yet.
      grid.columns = static_cast<std::uint32_t>(swatch_columns(colours.size(), free));
      const std::uint64_t grid_key = tree::index_key(tree::named_key(b.key, "swatches"), slot);
      s.swatch_grids[slot] = grid_key;
      const std::uint32_t swatches = b.push(grid_key, NodeKind::Box, grid);
      const auto in_grid = b.enter(swatches, grid_key);
      const auto names = looks::field_options(field);
      for (std::size_t j = 0; j < colours.size(); ++j) {
        // b.key is grid_key inside the grid, and creator_screen rebuilds this same key from
        // swatch_grids and j to find the swatch's event.
        b.push(tree::index_key(b.key, j), NodeKind::Swatch,
               tree::SwatchData{opaque(colours[j]), s.looks.fields[field] == j});
        if (j < names.size()) b.last_node().tip = b.tree->append_text(names[j]);
      }
      b.leave(in_grid, swatches);
    }
    if (const std::optional<std::string_view> note = field_note(s.looks, field)) b.para(*note, 13, kMuted, free);
  }
  b.leave(in_rows, rows);
  s.hear_key = s.step == 4 ? button(b, "hear", "Hear it", true) : 0;
  // Checked on every step, not just "Arms". It is advice: nothing below or in the sending depends
  // on it.
  if (const auto warning =
          looks::contrast_warning(s.looks.fields[looks::kMainColour], s.looks.fields[looks::kSecondColour])) {
    b.para(*warning, 14, kWarning, free);
  }
  // Stays enabled while a request is under way; creator_screen drops the press then.
  s.done_key = button(b, "done", s.mode == 0 ? "Make knight" : "Keep these looks", true, 1);
  b.leave(in_side, side_box);
  b.leave(in_body, body);
  // The way back is the screen's own foot, inside its column like every other page's, not at the window's edge.
  s.back_key = back_footer(b, "Back");
  b.leave(in_creator, creator);
  t.default_focus = s.name_key != 0 ? s.name_key : s.done_key;
}

// Looks through the account's requests whoever started them, so one of the same kind from
// elsewhere also holds this screen back.
bool busy(const account::Account& a, account::RequestKind kind) {
  return std::ranges::any_of(a.in_flight, [&](const account::InFlight& f) { return f.kind == kind; });
}

}  // namespace

std::span<const std::string_view> step_labels() { return kStepLabels; }

std::string_view field_name(std::size_t field) { return field < kFieldNames.size() ? kFieldNames[field] : "?"; }

// `field` must be below the field count, as it is used unchecked; a value past the options gives
// "?". For a slighter body, Face value 3 reads "Stern".
std::string_view option_label(const Looks& l, std::size_t field) {
  const std::uint8_t value = l.fields[field];
  if (field == looks::kExpression && l.fields[looks::kFrame] == kSlighter) return kSlighterFaces[value % 6];
  const auto names = looks::field_options(field);
  return value < names.size() ? names[value] : std::string_view("?");
}

// Takes the heights of the rest of the page off the window's height. For 800 by 600 with 40-unit
// controls: 600 - 48 - 16 - 48 - 48.8 - 40 - 8 - 144 - 44.4 = 202.8, already within the limits.
float picture_side(std::array<float, 2> size, float control_height) {
  const float w = size[0], h = size[1];
  const bool low = h <= 480;
  const float margin = low ? 8.0f : std::clamp(0.08f * h, 16.0f, 80.0f);
  const float h1 = w <= 520 || low ? 24.0f : 48.0f;
  const float h2 = low ? 0.0f : 48.8f;
  const float b = control_height > 0 ? control_height : 40.0f;
  const float side = h - margin - (low ? 8.0f : 16.0f) - h1 - h2 - b - 8.0f - 3.0f * (b + 8.0f) - 44.4f;
  return std::clamp(side, 120.0f, 340.0f);
}

std::size_t swatch_columns(std::size_t n, float free_width) {
  if (n == 0) return 1;
  // A negative width is raised to 0 before the cast, since converting a negative float to an
  // unsigned type is undefined.
  const auto fit = static_cast<std::size_t>(std::max(std::floor(free_width / 36.0f), 0.0f));
  // At least four columns, or n if fewer, even where they do not fit. The min also keeps the lower
  // bound from passing the upper one, which clamp requires.
  std::size_t columns = std::clamp<std::size_t>(fit, std::min<std::size_t>(4, n), n);
  if (columns < n) {
    // Finds the rows needed, then the fewest columns that still fill that many rows. With 12
    // swatches in 300 units, 8 fit, which needs 2 rows, so 6 columns give 6 + 6 instead of 8 + 4.
    const std::size_t rows = (n + columns - 1) / columns;
    columns = (n + rows - 1) / rows;
  }
  return columns;
}

void reset_new(CreatorState& state, std::size_t knight_count) {
  reset(state, 0, {}, looks::looks_from_text(fmt::format("account knight {}", knight_count)));
}

void reset_existing(CreatorState& state, std::string knight_id) {
  // Drawn before the id is moved from; inside the call below, the order of the arguments'
  // evaluation would not be certain.
  const Looks drawn = looks::looks_from_text(knight_id);
  reset(state, 1, std::move(knight_id), drawn);
}

// Adds up the pointer, touch and stick motion of one frame and then wraps the angle, so callers
// may change s.turn beforehand without wrapping it themselves.
void turn_figure(CreatorState& s, const UiInput& input, const std::array<float, 4>& picture) {
  const ov_platform::input::InputFrame& st = input.state;
  const float scale = input.pixel_scale > 0.0f ? input.pixel_scale : 1.0f;
  const auto inside = [&](float x, float y) {
    return x >= picture[0] && x < picture[0] + picture[2] && y >= picture[1] && y < picture[1] + picture[3];
  };
  const bool held = (st.buttons_held & ov_platform::input::kLeftButton) != 0;
  if (st.pointer) {
    const float px = (*st.pointer)[0] / scale, py = (*st.pointer)[1] / scale;
    // The press frame only notes where the drag starts. After that the pointer may leave the
    // picture and still turn it: from x 100 to 150 adds 50 * 0.012 = 0.6 radians.
    if ((st.buttons_pressed & ov_platform::input::kLeftButton) != 0 && inside(px, py)) {
      s.drag_x = px;
    } else if (s.drag_x && held) {
      s.turn += static_cast<double>(px - *s.drag_x) * kDragTurn;
      s.drag_x = px;
    }
  }
  // Outside the pointer test, so a release ends the drag even in a frame that reports no pointer.
  if (!held) s.drag_x.reset();
  for (const ov_platform::input::TouchReport& touch : st.touches) {
    // Judged by where the touch is now, so a finger sliding off the picture stops turning it,
    // unlike a pointer drag.
    if (inside(touch.position[0] / scale, touch.position[1] / scale)) {
      s.turn += static_cast<double>(touch.movement[0] / scale) * kDragTurn;
    }
  }
  const double stick = st.pad_state ? st.pad_state->sticks[2] : 0.0;
  // Full deflection turns 2.6 radians a second, whatever the frame rate; a negative dt counts as
  // 0.
  if (std::fabs(stick) > 0.2) s.turn += std::max(input.dt, 0.0f) * stick * 2.6;
  // fmod keeps the sign, so -0.4 stays -0.4 and gets 2π added, about 5.88. A tiny negative angle
  // can round up to exactly 2π there, which the last line turns into 0.
  s.turn = std::fmod(s.turn, 2.0 * std::numbers::pi);
  if (s.turn < 0.0) s.turn += 2.0 * std::numbers::pi;
  if (s.turn >= 2.0 * std::numbers::pi) s.turn = 0.0;
}

CreatorResult creator_screen(CreatorState& s, tree::UiTree& t, const UiInput& input, std::array<float, 2> size,
                             account::Account& account, double now_ms, bool focus_name,
                             portrait::PortraitState* portraits) {
  s.clock += std::max(input.dt, 0.0f);
  // The figure as the screen opens on it is asked before the tree is built, so that this frame's sync paints it
  // and the picture shows it from the first frame.
  if (portraits != nullptr) {
    portrait::show_live(portraits->large[kCreatorSlot], s.looks, {}, {}, static_cast<float>(s.turn), s.clock);
  }
  // Must precede handle_input, which works on this tree, and the event tests below, which use the
  // keys stored here.
  build(s, t, size, portraits);
  if (focus_name && s.name_key != 0) t.focus = s.name_key;
  handle_input(t, input);
  CreatorResult out;

  // Turning.
  if (const tree::UiEvent* e = event_of(t, s.turn_key, EventKind::ChoiceChanged)) {
    // The stepper reports 0 for its back arrow and 2 for its forward one. turn_figure wraps the
    // angle right after.
    if (e->index == 0) s.turn -= kTurnStep;
    if (e->index == 2) s.turn += kTurnStep;
  }
  const std::optional<std::uint32_t> picture = t.find(s.picture_key);
  // Without a picture node the empty rectangle holds no point, so no drag can start, though the
  // stick still turns the figure.
  turn_figure(s, input, picture ? t.node(*picture).rect : std::array<float, 4>{});

  if (s.name_key != 0 && event_of(t, s.name_key, EventKind::TextSubmitted)) {
    s.name = std::string(field_text(t, s.name_key));
    // Only a message already on show is renewed or cleared here, so the player is not corrected
    // before the first try to send.
    if (s.message) s.message = account::check_knight_name(s.name);
  }
  if (const tree::UiEvent* e = event_of(t, s.tabs_key, EventKind::ChoiceChanged)) {
    s.step = static_cast<std::uint8_t>(std::min<std::uint64_t>(e->index, kSteps - 1));
  }
  // The tab event may have just changed s.step, but these slots still describe the tree that the
  // events came from.
  for (std::size_t slot = 0; slot < s.step_count; ++slot) {
    const std::uint8_t field = s.step_fields[slot];
    const std::uint8_t radix = looks::kRadix[field];
    if (const tree::UiEvent* e = event_of(t, s.step_keys[slot], EventKind::ChoiceChanged)) {
      const std::uint8_t value = s.looks.fields[field];
      // Adding the radix first keeps the sum from going below zero: with 6 options, 0 steps back
      // to (0 + 5) % 6 = 5, and 5 steps forward to 0.
      if (e->index == 0) set_field(s, field, static_cast<std::uint8_t>((value + radix - 1) % radix));
      if (e->index == 2) set_field(s, field, static_cast<std::uint8_t>((value + 1) % radix));
    }
    if (s.swatch_grids[slot] != 0) {
      for (std::uint8_t j = 0; j < radix; ++j) {
        if (event_of(t, tree::index_key(s.swatch_grids[slot], j), EventKind::Activated)) set_field(s, field, j);
      }
    }
  }
  // Changed directly, without a history entry, so "Undo" does not touch the helmet.
  if (event_of(t, s.helmet_key, EventKind::Activated)) s.looks.helmet = s.looks.helmet != 0 ? 0 : 1;
  if (event_of(t, s.surprise_key, EventKind::Activated)) {
    s.surprises += 1;
    remember(s);
    // The count is mixed in so that two presses at the same clock value still give different
    // seeds.
    const std::uint32_t seed = std::bit_cast<std::uint32_t>(s.clock) ^ (s.surprises * 0x9E3779B9u);
    const std::uint8_t helmet = s.looks.helmet;
    s.looks = looks::looks_from_seed(seed);
    // The drawn looks replace the whole value, so the player's helmet choice is carried over.
    s.looks.helmet = helmet;
  }
  if (event_of(t, s.undo_key, EventKind::Activated) && !s.history.empty()) {
    // Only the fields come back; an entry also holds the helmet of its time, which is left aside.
    s.looks.fields = s.history.back().fields;
    s.history.pop_back();
  }
  // The figure as this frame's input left it, painted in this frame's sync.
  if (portraits != nullptr) {
    portrait::show_live(portraits->large[kCreatorSlot], s.looks, {}, {}, static_cast<float>(s.turn), s.clock);
  }
  if (event_of(t, s.hear_key, EventKind::Activated)) {
    out.hear = s.looks;
    // Leaves before "Back", "Done" and the answer are read; an answer that has arrived is not
    // taken in this frame.
    return out;
  }
  if (event_of(t, s.back_key, EventKind::Activated)) out.back = true;

  // The same kind is used to send, to test for a request under way and to take the answer, so the
  // mode must not change between them.
  const account::RequestKind kind = s.mode == 0 ? account::RequestKind::CreateKnight : account::RequestKind::KnightLooks;
  const bool send = event_of(t, s.done_key, EventKind::Activated) ||
                    (s.name_key != 0 && event_of(t, s.name_key, EventKind::EnterInField));
  // Keeps a second press, or Enter after a click, from making two knights while the first request
  // is out.
  if (send && !busy(account, kind)) {
    const looks::LooksCode code = looks::looks_code(s.looks);
    if (s.mode == 0) {
      // A name that fails the check sets the message and sends nothing; a good one clears the old
      // message.
      s.message = account::check_knight_name(s.name);
      if (!s.message) {
        account::track(account, account::InFlightKind::ForKnight, kind,
                       account::create_knight(account.api, s.name, looks::looks_code_str(code)));
      }
    } else {
      s.message.reset();
      account::track(account, account::InFlightKind::ForKnight, kind,
                     account::set_knight_looks(account.api, s.knight_id, looks::looks_code_str(code)));
    }
  }
  if (const std::optional<account::Answer> answer = account::take_answer(account, kind)) {
    if (answer->error) {
      // The name, looks and history stay as they are, so the player can correct them and send
      // again.
      s.message = account::api_error_message(*answer->error, kind, now_ms).text;
    } else {
      // Read before reset_new, which sets the mode to 0 and would make kept looks pass for a new
      // knight.
      const bool made = s.mode == 0;
      reset_new(s, account.knights ? account.knights->size() : 0);
      out.made = made;
      // Overwrites a "Back" pressed in this same frame: a made knight reports `made` alone, kept
      // looks report `back`.
      out.back = !made;
    }
  }
  return out;
}

}  // namespace ov_app::ui::screens::creator

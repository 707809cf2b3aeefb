/*
 * Runs one frame of the map screen: it builds the header and side control trees, turns keys, pad,
 * pointer and touches into pans, zooms and picks, and returns a close, travel or drop request to
 * the caller. The state lives in MapScreen, and map_screen drives the rest in a fixed order. The
 * header comes first because its layout yields the map area that the zoom limits, side tree and
 * hit tests rely on. Input then moves the centre and zoom, clamp_centre bounds the centre, and
 * only after that are tiles, fog window and marks planned. While map.open is false, map_screen
 * returns an empty result.
 */
#include "ov_app/screens/map/interaction.hpp"

#include "ov_app/ui/input.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_base/numeric.hpp"
#include "ov_devices/input/keys.hpp"
#include "ov_render/face/overlay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>
#include <string>

namespace ov_app::ui::screens::map {
namespace {

using ov_platform::input::InputFrame;
using ov_platform::input::TouchPhase;
using ov_platform::input::pads_native::PadButton;
using tree::Builder;
using tree::NodeKind;
namespace keys = ov_platform::input::keys;

// Floor for the zoom wherever it is a divisor, see safe_zoom.
constexpr double kTiny = 0.000001;
// Undoes a zoom step of 1.5 almost exactly: 1.5 * 0.6666667 = 1.00000005.
constexpr double kTwoThirds = 0.6666667;

std::uint32_t pad_bit(PadButton b) { return 1u << static_cast<unsigned>(b); }

bool has_key(const std::vector<std::uint8_t>& list, keys::Key key) {
  return std::ranges::find(list, keys::code(key)) != list.end();
}

// True if the tree's events hold an activation of this control. Key 0 stands for no control and
// never matches.
bool activated(const tree::UiTree& t, std::uint64_t key) {
  if (key == 0) return false;
  return std::ranges::any_of(t.events, [&](const tree::UiEvent& e) {
    return e.key == key && e.kind == tree::EventKind::Activated;
  });
}

// Zoom is screen units per world unit, so screen distances are divided by it to get world
// distances. With an area of zero size fit_zoom is 0 and the zoom may be 0 too, so divisions go
// through here.
double safe_zoom(const MapScreen& map) { return std::max(map.zoom, kTiny); }

// Turns following on even when the player's position is unknown; the centre then stays put until
// map.player is set, as map_screen calls this again each frame while following.
void centre_on_player(MapScreen& map) {
  map.following = true;
  if (map.player) map.centre = {map.player->x, map.player->z};
}

// Changes the zoom about the middle of the area, since the centre is left alone.
void zoom_by(MapScreen& map, double factor) { map.zoom = clamp_zoom(map, map.zoom * factor); }

// Zooms to `zoom` keeping the world point under `p` where it is (unless following the player).
void zoom_about(MapScreen& map, double zoom, std::array<float, 2> p) {
  // Must be read before map.zoom is overwritten, as the shift below needs both zooms.
  const double old_zoom = safe_zoom(map);
  map.zoom = clamp_zoom(map, zoom);
  // While following, map_screen puts the centre back on the player, so a shift here would be lost.
  if (map.following) return;
  const double dx = p[0] - (map.area_origin[0] + map.area_size[0] / 2.0);
  const double dy = p[1] - (map.area_origin[1] + map.area_size[1] / 2.0);
  // Uses the clamped zoom, not the requested one, so that zooming against a limit gives equal
  // quotients and the centre does not creep.
  const double new_zoom = safe_zoom(map);
  // The point's world offset from the centre shrinks from dx / old to dx / new, and the centre
  // takes up the difference. For a point 100 units right of the middle, going from zoom 1 to 2
  // moves the centre by 100 - 50 = 50, and the point still shows 100 units right.
  map.centre[0] += dx / old_zoom - dx / new_zoom;
  map.centre[1] += dy / old_zoom - dy / new_zoom;
}

// Moves the centre by a world distance and stops following. The key and pad handlers call this
// every frame, so a zero move has to return early or an idle frame would end following.
void pan(MapScreen& map, double dx, double dz) {
  if (dx == 0 && dz == 0) return;
  map.centre[0] += dx;
  map.centre[1] += dz;
  map.following = false;
}

// Half-open on both axes: the left and top edges belong to the area, the right and bottom ones do
// not.
bool inside_area(const MapScreen& map, std::array<float, 2> p) {
  return map.area_origin[0] <= p[0] && p[0] < map.area_origin[0] + map.area_size[0] && map.area_origin[1] <= p[1] &&
         p[1] < map.area_origin[1] + map.area_size[1];
}

// Inside a control of the side tree or one of its list panels.
bool over_interface(const MapScreen& map, std::array<float, 2> p) {
  for (const tree::UiNode& n : map.side_tree.nodes) {
    // build_side gives its two list panels style 2, so the gaps between their rows also block the
    // map, while its plain layout boxes let the pointer through.
    const bool panel = n.kind == NodeKind::Box && n.as<tree::UiStyle>().panel == 2;
    if (!panel && !tree::is_control(n.kind)) continue;
    const bool in_rect = p[0] >= n.rect[0] && p[0] < n.rect[0] + n.rect[2] && p[1] >= n.rect[1] &&
                         p[1] < n.rect[1] + n.rect[3];
    // A rect is an origin and a size, but a clip is two corners, hence the different comparisons.
    // Parts of a control that are clipped away do not block the map.
    const bool in_clip = p[0] >= n.clip[0] && p[0] < n.clip[2] && p[1] >= n.clip[1] && p[1] < n.clip[3];
    if (in_rect && in_clip) return true;
  }
  return false;
}

float distance(std::array<float, 2> a, std::array<float, 2> b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// The stick's vector past the dead zone, rescaled to reach 1 at full tilt.
std::array<float, 2> stick(float x, float y, float dead_zone) {
  const float m = std::hypot(x, y);
  // With a dead zone of 0 the second test also catches a centred stick, which would otherwise
  // divide by zero below. The first keeps 1 - dead_zone positive.
  if (dead_zone >= 1 || m <= dead_zone) return {0, 0};
  // Scales the length and keeps the direction. With a dead zone of 0.2, a tilt of 0.6 gives (0.6 -
  // 0.2) / 0.8 = 0.5, so movement starts from 0 at the zone's edge instead of jumping.
  const float k = std::min((m - dead_zone) / (1 - dead_zone), 1.0f) / m;
  return {x * k, y * k};
}

// The text is built only when the device changes; help_device remembers which one the current line
// was made for.
void rebuild_help(MapScreen& map, std::string_view key_label) {
  if (map.help_device == map.device) return;
  map.help_device = map.device;
  switch (map.device) {
    case 1:
      map.help_line =
          "Left stick: pan \xC2\xB7 right stick or LT/RT: zoom \xC2\xB7 Y: centre on you \xC2\xB7 D-pad: pick \xC2\xB7 "
          "A: travel \xC2\xB7 B: close";
      break;
    case 2: map.help_line = "Drag to pan \xC2\xB7 pinch to zoom \xC2\xB7 tap a waystone to pick it"; break;
    default:
      map.help_line = "Drag or W A S D: pan \xC2\xB7 wheel or + -: zoom \xC2\xB7 Space: centre on you \xC2\xB7 ";
      map.help_line += key_label;
      map.help_line += " or Esc: close";
      break;
  }
}

// The trees see the pointer, its buttons, the device and the touches; keys, wheel and pad are the map's.
void copy_tree_input(InputFrame& to, const InputFrame& from) {
  to.pointer = from.pointer;
  to.grabbed = from.grabbed;
  to.buttons_held = from.buttons_held;
  to.buttons_pressed = from.buttons_pressed;
  to.buttons_released = from.buttons_released;
  to.last_device = from.last_device;
  to.touches.assign(from.touches.begin(), from.touches.end());
}

using tree::box_style;

// Lays out the window frame, title row, empty map body and travel row, then feeds the tree its
// input. The body's rectangle becomes the map area, so this has to run before anything that
// converts between screen and world in the frame.
void build_header(MapScreen& map, const MapFrame& frame, const UiInput& input) {
  const float w = frame.screen_size[0], h = frame.screen_size[1];
  const bool compact = h <= 480;
  tree::UiStyle root;
  root.panel = 3;
  root.cross = tree::Align::Center;
  root.justify = tree::Justify::Center;
  Builder b = map.header_tree.begin(frame.screen_size, root);

  tree::UiStyle frame_style = box_style(tree::Direction::Column, 6);
  frame_style.pad_left = frame_style.pad_right = compact ? 6.0f : 12.0f;
  frame_style.pad_top = frame_style.pad_bottom = compact ? 4.0f : 8.0f;
  frame_style.panel = 1;
  frame_style.cross = tree::Align::Stretch;
  const std::uint64_t map_key = tree::named_key(b.key, "map");
  const std::uint32_t map_box = b.push(map_key, NodeKind::Box, frame_style);
  b.last_node().width = tree::SizeRule::fixed(compact ? w : std::min(w - 32.0f, 1500.0f));
  b.last_node().height = tree::SizeRule::fixed(compact ? h : h - 32.0f);
  const Builder::Saved in_map = b.enter(map_box, map_key);

  tree::UiStyle head = box_style(tree::Direction::Row, 14);
  head.cross = tree::Align::Center;
  const std::uint64_t head_key = tree::named_key(b.key, "head");
  const std::uint32_t head_box = b.push(head_key, NodeKind::Box, head);
  b.last_node().width = tree::SizeRule::fill();
  const Builder::Saved in_head = b.enter(head_box, head_key);
  tree::HeadingData title;
  title.size = compact ? 18.0f : 22.0f;
  title.text = map.header_tree.append_text(map.realm ? std::string_view(map.realm_name) : "The map");
  b.push(tree::named_key(b.key, "title"), NodeKind::Heading, title);
  // hover_line was filled at the end of the previous frame by lay_out_pictures_and_marks, so the
  // hover text trails the pointer by a frame.
  kit::left_label(b, map.hover_line.empty() ? map.model.status_line : map.hover_line, compact ? 14.0f : 15.0f, 2);
  b.fill();
  map.close_button = b.button("close", "\xC3\x97", 2);
  b.leave(in_head, head_box);

  map.body_key = tree::named_key(b.key, "body");
  b.push(map.body_key, NodeKind::Box, box_style(tree::Direction::Column, 0));
  b.fill();

  // The button exists only while a waystone is selected. Clearing the key first keeps tree_events
  // from testing one left from an earlier frame.
  map.go_button.reset();
  if (!map.waystone_hint.empty()) {
    tree::UiStyle travel = box_style(tree::Direction::Row, 12);
    travel.cross = tree::Align::Center;
    const std::uint64_t travel_key = tree::named_key(b.key, "travel");
    const std::uint32_t travel_box = b.push(travel_key, NodeKind::Box, travel);
    b.last_node().width = tree::SizeRule::fill();
    const Builder::Saved in_travel = b.enter(travel_box, travel_key);
    kit::left_label(b, map.waystone_hint, compact ? 13.0f : 15.0f, 1);
    b.fill();
    if (map.selected_waystone) {
      // The flags are builder state that applies to later controls too, so they are zeroed for
      // this one button when travel is not possible and then put back.
      const std::uint8_t flags = b.flags;
      if (!map.can_travel) b.flags = 0;
      map.go_button = b.button("go", "Travel", 1);
      b.flags = flags;
    }
    b.leave(in_travel, travel_box);
  }
  if (!compact) kit::left_label(b, map.help_line, 15, 4);
  b.leave(in_map, map_box);

  handle_input(map.header_tree, input);
  // The rectangle is read after handle_input. If the body is not found, the area of the previous
  // frame stays in use.
  if (const auto body = map.header_tree.find(map.body_key)) {
    const tree::UiNode& n = map.header_tree.node(*body);
    map.area_origin = {n.rect[0], n.rect[1]};
    map.area_size = {n.rect[2], n.rect[3]};
  }
}

// Builds the lists on the left and the tool buttons on the right, over the map area set by
// build_header. The key vectors it fills run parallel to the model's lists, which is how
// tree_events gets from a control back to its entry.
void build_side(MapScreen& map, const MapFrame& frame, const UiInput& input) {
  const float w = frame.screen_size[0], h = frame.screen_size[1];
  const bool compact = h <= 480;
  const bool pad = map.device == 1;
  tree::UiStyle root = box_style(tree::Direction::Row, 6);
  root.justify = tree::Justify::SpaceBetween;
  // The padding shrinks the full-screen root to the map area with a margin of 8. On a screen 1000
  // wide with the area at 20 and 960 wide, the right padding is 1000 - 20 - 960 + 8 = 28.
  root.pad_left = map.area_origin[0] + 8;
  root.pad_top = map.area_origin[1] + 8;
  root.pad_right = w - map.area_origin[0] - map.area_size[0] + 8;
  root.pad_bottom = h - map.area_origin[1] - map.area_size[1] + 8;
  Builder b = map.side_tree.begin(frame.screen_size, root);

  tree::UiStyle lists = box_style(tree::Direction::Column, 6);
  lists.cross = tree::Align::Stretch;
  const std::uint64_t lists_key = tree::named_key(b.key, "lists");
  const std::uint32_t lists_box = b.push(lists_key, NodeKind::Box, lists);
  b.last_node().width = tree::SizeRule::fixed(std::min(map.area_size[0] * 0.6f, 320.0f));
  const Builder::Saved in_lists = b.enter(lists_box, lists_key);
  tree::UiStyle panel = box_style(tree::Direction::Column, 2);
  panel.pad_left = panel.pad_right = 9;
  panel.pad_top = panel.pad_bottom = 6;
  panel.panel = 2;
  panel.cross = tree::Align::Stretch;
  const std::vector<model::HeardEntry>& heard = map.model.heard_entries;
  const std::vector<model::WorkEntry>& work = map.model.work_entries;
  map.heard_keys.clear();
  map.work_keys.clear();
  map.drop_keys.clear();
  if (!heard.empty()) {
    const std::uint64_t heard_key = tree::named_key(b.key, "heard");
    const std::uint32_t heard_box = b.push(heard_key, NodeKind::Box, panel);
    const Builder::Saved in_heard = b.enter(heard_box, heard_key);
    b.label("Heard of", 16, 1);
    for (std::size_t i = 0; i < heard.size(); ++i) {
      const std::uint64_t parent = b.key;
      // Each row gets a key derived from its index, so rows with equal text remain distinct
      // controls. The parent key is put back after the row, or the keys would nest deeper with
      // every entry.
      b.key = tree::index_key(parent, i);
      map.heard_keys.push_back(b.row(heard[i].name, heard[i].phrase, pad && map.list_focus && map.list_index == i));
      b.key = parent;
    }
    b.leave(in_heard, heard_box);
  }
  if (!work.empty()) {
    const std::uint64_t work_key = tree::named_key(b.key, "work");
    const std::uint32_t work_box = b.push(work_key, NodeKind::Box, panel);
    const Builder::Saved in_work = b.enter(work_box, work_key);
    b.label("Work", 16, 1);
    for (std::size_t j = 0; j < work.size(); ++j) {
      const std::uint64_t parent = b.key;
      b.key = tree::index_key(parent, j);
      tree::UiStyle line = box_style(tree::Direction::Row, 4);
      line.cross = tree::Align::Center;
      const std::uint64_t line_key = tree::named_key(b.key, "line");
      const std::uint32_t line_box = b.push(line_key, NodeKind::Box, line);
      const Builder::Saved in_line = b.enter(line_box, line_key);
      // list_index counts through both lists as one, heard entries first. With 3 heard entries,
      // index 4 is the second work row. The highlight is shown only for the pad.
      const bool current = pad && map.list_focus && map.list_index == heard.size() + j;
      map.work_keys.push_back(b.row(work[j].title, work[j].line, current));
      map.drop_keys.push_back(b.button("drop", "\xC3\x97", 2));
      b.leave(in_line, line_box);
      b.key = parent;
    }
    b.leave(in_work, work_box);
  }
  b.leave(in_lists, lists_box);

  const std::uint64_t tools_key = tree::named_key(b.key, "tools");
  const std::uint32_t tools_box = b.push(tools_key, NodeKind::Box, box_style(tree::Direction::Column, 6));
  const Builder::Saved in_tools = b.enter(tools_box, tools_key);
  const float side = compact ? 46.0f : 40.0f;
  auto tool = [&](std::string_view name, std::string_view text) {
    const std::uint64_t k = b.button(name, text, 2);
    b.last_node().width = tree::SizeRule::fixed(side);
    b.last_node().height = tree::SizeRule::fixed(side);
    return k;
  };
  map.zoom_in_button = tool("in", "+");
  map.zoom_out_button = tool("out", "-");
  map.centre_button = tool("centre", "");
  b.leave(in_tools, tools_box);

  handle_input(map.side_tree, input);
}

// Does nothing without a selection. It does not check can_travel, so callers test that first.
void travel_and_close(MapScreen& map, MapResult& result) {
  if (!map.selected_waystone) return;
  result.travel = static_cast<std::uint16_t>(*map.selected_waystone);
  result.close = true;
}

// Only reports the posting's id; map_screen removes the entry at the end of the frame. Row j is
// taken to be posting j, so work_entries and postings must keep the same order.
void drop_work(MapScreen& map, std::size_t j, MapResult& result) {
  if (j < map.model.postings.size()) result.drop = map.model.postings[j].id;
}

// Acts on what handle_input left in the two trees, so both must have been built in this frame.
// These events are handled even on the opening frame, when skip_input holds back the map's own
// input.
void tree_events(MapScreen& map, MapResult& result) {
  const tree::UiTree& head = map.header_tree;
  const tree::UiTree& side = map.side_tree;
  if (activated(head, map.close_button)) result.close = true;
  if (map.go_button && activated(head, *map.go_button) && map.can_travel) travel_and_close(map, result);
  if (activated(side, map.zoom_in_button)) zoom_by(map, 1.5);
  if (activated(side, map.zoom_out_button)) zoom_by(map, kTwoThirds);
  if (activated(side, map.centre_button)) centre_on_player(map);
  const std::size_t heard = map.heard_keys.size();
  // k runs over heard rows and then work rows, the same numbering that list_index and focus_entry
  // use.
  for (std::size_t k = 0; k < heard + map.work_keys.size(); ++k) {
    if (!activated(side, k < heard ? map.heard_keys[k] : map.work_keys[k - heard])) continue;
    map.list_focus = true;
    map.list_index = k;
    focus_entry(map, k);
  }
  for (std::size_t j = 0; j < map.drop_keys.size(); ++j) {
    if (activated(side, map.drop_keys[j])) drop_work(map, j, result);
  }
}

// Handles closing first and returns, so a closing frame does not pan, zoom or travel. Held keys
// act in proportion to the frame time, pressed keys once.
void key_input(MapScreen& map, const MapFrame& frame, const InputFrame& in, MapResult& result) {
  const auto& pressed = in.keys_pressed;
  const auto& held = in.keys_held;
  const bool map_key = std::ranges::any_of(frame.map_keys, [&](std::uint8_t k) {
    // 255 marks an empty binding and is skipped, even if that code should appear among the pressed
    // keys.
    return k != 255 && std::ranges::find(pressed, k) != pressed.end();
  });
  if (has_key(pressed, keys::Key::Escape) || map_key) {
    result.close = true;
    return;
  }
  const int up = has_key(held, keys::Key::KeyW) || has_key(held, keys::Key::ArrowUp);
  const int down = has_key(held, keys::Key::KeyS) || has_key(held, keys::Key::ArrowDown);
  const int left = has_key(held, keys::Key::KeyA) || has_key(held, keys::Key::ArrowLeft);
  const int right = has_key(held, keys::Key::KeyD) || has_key(held, keys::Key::ArrowRight);
  // Crosses 0.6 of the area's width per second at any zoom. With a width of 1000, a zoom of 2 and
  // a frame of 0.016 s, that is 0.6 * 1000 * 0.016 / 2 = 4.8 world units.
  const double step = 0.6 * map.area_size[0] * frame.dt / safe_zoom(map);
  // Opposite keys cancel to 0, which pan ignores. Down the screen is towards larger z.
  pan(map, (right - left) * step, (down - up) * step);
  // The exponential makes the result independent of the frame rate: the factors of all frames in
  // one second multiply to e^1.6, about 4.95.
  if (has_key(held, keys::Key::Equal) || has_key(held, keys::Key::NumpadAdd)) zoom_by(map, std::exp(1.6 * frame.dt));
  if (has_key(held, keys::Key::Minus) || has_key(held, keys::Key::NumpadSubtract)) {
    zoom_by(map, std::exp(-1.6 * frame.dt));
  }
  if (has_key(pressed, keys::Key::PageUp)) zoom_by(map, 1.5);
  if (has_key(pressed, keys::Key::PageDown)) zoom_by(map, kTwoThirds);
  if (has_key(pressed, keys::Key::Space) || has_key(pressed, keys::Key::Home) || has_key(pressed, keys::Key::KeyC)) {
    centre_on_player(map);
  }
  if ((has_key(pressed, keys::Key::Enter) || has_key(pressed, keys::Key::NumpadEnter)) && map.can_travel) {
    travel_and_close(map, result);
  }
}

// Does nothing without a pad. As with the keys, a closing button ends the handling at once.
void pad_input(MapScreen& map, const MapFrame& frame, const InputFrame& in, MapResult& result) {
  if (!in.pad_state) return;
  const auto& pad = *in.pad_state;
  auto pressed = [&](PadButton b) { return (pad.pressed & pad_bit(b)) != 0; };
  auto held = [&](PadButton b) { return (pad.held & pad_bit(b)) != 0; };
  if (pressed(PadButton::East) || pressed(PadButton::Select) || pressed(PadButton::Start)) {
    result.close = true;
    return;
  }
  const std::array<float, 2> left = stick(pad.sticks[0], pad.sticks[1], frame.dead_zone);
  const double step = 0.8 * map.area_size[0] * frame.dt / safe_zoom(map);
  // The stick's y grows upwards and z grows down the screen, hence the minus sign.
  pan(map, left[0] * step, -left[1] * step);
  const std::array<float, 2> right = stick(pad.sticks[2], pad.sticks[3], frame.dead_zone);
  // Stick and triggers add up, so both triggers held cancel each other, and full stick with the
  // right trigger zooms at twice the exponent.
  const float zoom = right[1] + (held(PadButton::RightTrigger) ? 1.0f : 0.0f) - (held(PadButton::LeftTrigger) ? 1.0f : 0.0f);
  if (zoom != 0) zoom_by(map, std::exp(1.8 * frame.dt * zoom));
  if (pressed(PadButton::North) || pressed(PadButton::LeftStick) || pressed(PadButton::RightStick)) {
    centre_on_player(map);
  }
  if (pressed(PadButton::RightShoulder)) zoom_by(map, 1.5);
  if (pressed(PadButton::LeftShoulder)) zoom_by(map, kTwoThirds);
  if (pressed(PadButton::DPadLeft)) cycle_waystone(map, -1);
  if (pressed(PadButton::DPadRight)) cycle_waystone(map, +1);
  const std::size_t heard = map.model.heard_entries.size();
  const std::size_t n = heard + map.model.work_entries.size();
  const bool up = pressed(PadButton::DPadUp), down = pressed(PadButton::DPadDown);
  if ((up || down) && n > 0) {
    if (map.list_focus) {
      // Wraps at both ends; adding n before subtracting keeps the unsigned value from going below
      // 0. With 5 entries, up from index 0 gives (0 + 5 - 1) % 5 = 4. Without focus, down starts
      // at the first entry and up at the last.
      map.list_index = down ? (map.list_index + 1) % n : (map.list_index + n - 1) % n;
    } else {
      map.list_index = down ? 0 : n - 1;
    }
    map.list_focus = true;
    focus_entry(map, map.list_index);
  }
  // Only work entries can be dropped, so the index must lie past the heard ones. Focus is released
  // because the entries behind the dropped one move up.
  if (pressed(PadButton::West) && map.list_focus && map.list_index >= heard && map.list_index < n) {
    drop_work(map, map.list_index - heard, result);
    map.list_focus = false;
  }
  if (pressed(PadButton::South) && map.can_travel) travel_and_close(map, result);
}

// Handles dragging, clicking, the wheel and hovering. The pointer arrives in device units and is
// divided by the interface scale to match the layout.
void pointer_input(MapScreen& map, const MapFrame& frame, const InputFrame& in) {
  const float scale = std::max(frame.ui_scale, 0.25f);
  map.hovered_place.reset();
  if (!in.pointer) {
    // If the pointer is missing while the button is still held, the drag survives and goes on when
    // it returns. A release without a pointer ends it and picks nothing.
    if ((in.buttons_held & ov_platform::input::kLeftButton) == 0) map.dragging = false;
    return;
  }
  const std::array<float, 2> p{(*in.pointer)[0] / scale, (*in.pointer)[1] / scale};
  // Only the start of a drag, the wheel and hovering need a free spot. A drag under way goes on
  // over panels and beyond the area.
  const bool free = inside_area(map, p) && !over_interface(map, p);
  if ((in.buttons_pressed & ov_platform::input::kLeftButton) != 0 && free) {
    map.dragging = true;
    map.drag_start = map.drag_last = p;
    map.drag_max = 0;
  }
  if (map.dragging) {
    if ((in.buttons_held & ov_platform::input::kLeftButton) != 0) {
      // The centre moves against the pointer, so the world point that was grabbed stays under it.
      pan(map, -(p[0] - map.drag_last[0]) / safe_zoom(map), -(p[1] - map.drag_last[1]) / safe_zoom(map));
      map.drag_max = std::max(map.drag_max, distance(p, map.drag_start));
      map.drag_last = p;
    } else {
      // drag_max is the furthest distance from the press, so a drag that returns to its start is
      // not a click. A press and release within one frame leaves it at 0 and does pick.
      if (map.drag_max < 6) pick_waystone_at(map, p);
      map.dragging = false;
    }
  }
  // Each wheel unit changes the zoom by a factor of 1.25, and a positive wheel value zooms out.
  if (in.wheel != 0 && free) zoom_about(map, map.zoom * std::pow(1.25, -in.wheel), p);
  if (free) {
    for (std::size_t i = 0; i < map.places.size(); ++i) {
      // place_found may be shorter than places; a place without an entry counts as not found and
      // shows no hover text.
      if (i >= map.model.place_found.size() || map.model.place_found[i] != 1) continue;
      const std::array<float, 2> q = icon_position(map, map.places[i]);
      // The target is a square reaching 11 units each way from the icon. The first match in list
      // order wins, not the nearest.
      if (std::abs(q[0] - p[0]) <= 11 && std::abs(q[1] - p[1]) <= 11) {
        map.hovered_place = i;
        break;
      }
    }
  }
}

// The list must not be empty, or this divides by zero; touch_input returns before calling it in
// that case.
std::array<float, 2> mean_position(const std::vector<MapTouch>& touches) {
  std::array<float, 2> m{};
  for (const MapTouch& t : touches) {
    m[0] += t.position[0];
    m[1] += t.position[1];
  }
  const auto n = static_cast<float>(touches.size());
  return {m[0] / n, m[1] / n};
}

// Works in a strict order: add new touches, remove ended ones, take the old mean, update
// positions, then pan and pinch by the difference.
void touch_input(MapScreen& map, const MapFrame& frame, const InputFrame& in) {
  const float scale = std::max(frame.ui_scale, 0.25f);
  auto units = [&](ov_platform::input::Vec2 v) { return std::array<float, 2>{v[0] / scale, v[1] / scale}; };
  for (const auto& t : in.touches) {
    if (t.phase != TouchPhase::Started) continue;
    const std::array<float, 2> p = units(t.position);
    if (inside_area(map, p) && !over_interface(map, p)) {
      map.touches.push_back({t.id, p, p});
    } else {
      map.ignored_touches.push_back(t.id);
    }
  }
  for (const auto& t : in.touches) {
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) continue;
    const auto it = std::ranges::find(map.touches, t.id, &MapTouch::id);
    if (it != map.touches.end()) {
      // A tap needs a touch that ended without being cancelled, was the only one, took no part in
      // a pinch and never strayed 9 units from its start.
      const bool tap = t.phase == TouchPhase::Ended && map.touches.size() == 1 && !map.pinching && map.tap_track &&
                       map.tap_max < 9;
      *it = map.touches.back();
      map.touches.pop_back();
      if (tap) pick_waystone_at(map, map.tap_start);
    }
    std::erase(map.ignored_touches, t.id);
  }
  if (map.touches.size() < 2) map.pinching = false;
  if (map.touches.empty()) return;

  // Taken after touches were added and removed, so both means cover the same fingers. Otherwise
  // putting down or lifting a finger would shift the mean and make the map jump.
  const std::array<float, 2> old_mean = mean_position(map.touches);
  for (MapTouch& tracked : map.touches) {
    for (const auto& t : in.touches) {
      if (t.id == tracked.id) tracked.position = units(t.position);
    }
  }
  if (map.touches.size() == 1) {
    const MapTouch& t = map.touches[0];
    const float moved = distance(t.position, t.start);
    // A different start point means another finger is now the single one, so its tracking begins
    // anew. Its distance so far counts at once, so a finger left over from a pinch that has
    // already travelled is not taken for a tap.
    if (!map.tap_track || t.start != map.tap_start) {
      map.tap_track = true;
      map.tap_start = t.start;
      map.tap_max = moved;
    } else {
      map.tap_max = std::max(map.tap_max, moved);
    }
  } else {
    map.tap_track = false;
  }
  const std::array<float, 2> mean = mean_position(map.touches);
  // Panning by the movement of the mean serves one finger and several alike. It also ends
  // following, so zoom_about below can hold the point under the fingers.
  pan(map, -(mean[0] - old_mean[0]) / safe_zoom(map), -(mean[1] - old_mean[1]) / safe_zoom(map));
  if (map.touches.size() >= 2) {
    const float d = distance(map.touches[0].position, map.touches[1].position);
    if (map.pinching) {
      // Measured from the start of the pinch, not from the last frame, so rounding and clamping do
      // not build up. Fingers that started 100 apart at zoom 2 and are now 150 apart give zoom 3.
      // A start distance of 0 keeps the starting zoom.
      const double zoom = map.pinch_distance0 == 0 ? map.pinch_zoom0 : map.pinch_zoom0 * d / map.pinch_distance0;
      zoom_about(map, zoom, mean);
    } else {
      map.pinching = true;
      map.pinch_distance0 = d;
      map.pinch_zoom0 = static_cast<float>(map.zoom);
    }
  }
}

// Keeps the view within the world on each axis. For an extent from -1000 to 1000, an area of 800
// and a zoom of 1, half the view is 400 and the centre stays within -600 to 600.
void clamp_centre(MapScreen& map) {
  const Extent extent = world_extent(map);
  for (int axis = 0; axis < 2; ++axis) {
    const double half = map.area_size[axis] * 0.5 / safe_zoom(map);
    // When the view is at least as large as the world, the world is centred. This also keeps the
    // lower bound of std::clamp from exceeding the upper, which would be undefined behaviour.
    if (extent.size <= 2 * half) {
      map.centre[axis] = extent.origin + extent.size / 2;
    } else {
      map.centre[axis] = std::clamp(map.centre[axis], extent.origin + half, extent.origin + extent.size - half);
    }
  }
}

// Plans everything drawn in the map area from one view, so it must run after the centre and zoom
// are final for the frame, or tiles, fog and marks would lag behind the input.
void lay_out_pictures_and_marks(MapScreen& map, const MapFrame& frame) {
  const math::View view = view_of(map);
  const tiles::TileView tile_view{.area_x = view.area_x, .area_y = view.area_y, .area_w = view.area_w,
                                  .area_h = view.area_h, .centre_x = view.centre_x, .centre_z = view.centre_z,
                                  .zoom = view.zoom,
                                  .device_scale = std::max(frame.ui_scale, 0.25f) * frame.pixel_density};
  tiles::plan_tiles(map.tiles, tile_view, map.tile_draws);
  // A side of 0 means there is no fog grid to choose a window from.
  if (map.fog.side > 0) {
    const Extent extent = world_extent(map);
    const double z = safe_zoom(map);
    fog::choose_fog_window(map.fog, {.origin = extent.origin, .extent = extent.size,
                                     .x0 = map.centre[0] - view.area_w / 2.0 / z,
                                     .z0 = map.centre[1] - view.area_h / 2.0 / z,
                                     .x1 = map.centre[0] + view.area_w / 2.0 / z,
                                     .z1 = map.centre[1] + view.area_h / 2.0 / z});
  }
  map.hover_line.clear();
  if (!map.realm) {
    map.marks.clear();
    return;
  }
  if (map.hovered_place && *map.hovered_place < map.places.size()) {
    const math::MapPlace& place = map.places[*map.hovered_place];
    map.hover_line = place.name;
    if (!place.description.empty()) map.hover_line += " \xC2\xB7 " + place.description;
  }
  math::MarkInput in;
  // The mark input points into the map's own lists, so these must not change until place_marks has
  // returned.
  in.places = &map.places;
  in.place_found = map.model.place_found;
  in.found = map.model.found;
  in.selected_waystone = map.selected_waystone;
  in.here_waystone = map.model.here_waystone;
  in.hovered_place = map.hovered_place;
  if (map.player) in.player = math::screen_point(view, map.player->x, map.player->z);
  in.spot_labels = &map.model.spot_labels;
  in.view = view;
  const float text_scale = map.text_scale;
  const std::uint8_t font = map.font;
  map.marks = math::place_marks(in, [&](std::string_view text, float size) {
    return ov_render::overlay::text_width(font, size * text_scale, text).first;
  });
}

}  // namespace

// The zoom at which the whole world takes up 92% of the shorter side: 500 units and a world of
// 2000 give 500 * 0.92 / 2000 = 0.23. It is the lower zoom limit, and capping it at kMostZoom
// keeps it from passing the upper one.
double fit_zoom(const MapScreen& map) {
  const double w = map.area_size[0], h = map.area_size[1];
  const double side = std::isnan(h) ? w : std::min(w, h);
  return std::min(side * 0.92 / world_extent(map).size, kMostZoom);
}

double clamp_zoom(const MapScreen& map, double zoom) { return std::max(std::min(zoom, kMostZoom), fit_zoom(map)); }

// Rounds to whole units. Hovering and picking both use this, so they agree on where an icon is.
std::array<float, 2> icon_position(const MapScreen& map, const math::MapPlace& place) {
  const math::Point q = math::screen_point(view_of(map), place.x, place.z);
  return {static_cast<float>(ov_base::round_half_away(q.x)), static_cast<float>(ov_base::round_half_away(q.y))};
}

// Sets the hint text and can_travel together from the selection and the model. Call it after each
// change of selected_waystone, or the Travel button would reflect the previous choice.
void refresh_hint(MapScreen& map) {
  model::Hint hint = model::waystone_hint(map.selected_waystone, map.model.here_waystone, map.model.found, map.waystones);
  map.waystone_hint = std::move(hint.text);
  map.can_travel = hint.can_travel;
}

// Clears selection, focus and unfinished gestures, and centres on the player. The zoom is left as
// it was.
void reset_for_opening(MapScreen& map, std::uint8_t device) {
  map.open = true;
  // The first frame's input may still hold the press that opened the map, and the map key would
  // close it again at once.
  map.skip_input = true;
  map.following = true;
  map.selected_waystone.reset();
  map.list_focus = false;
  map.hovered_place.reset();
  map.dragging = false;
  map.tap_track = false;
  map.pinching = false;
  map.touches.clear();
  map.ignored_touches.clear();
  map.device = device;
  reset_interaction(map.header_tree);
  reset_interaction(map.side_tree);
  if (map.player) map.centre = {map.player->x, map.player->z};
  refresh_hint(map);
}

// Steps through the waystones that are found and are not the one the player is at, in the order of
// map.places, and centres on the result.
void cycle_waystone(MapScreen& map, int step) {
  struct Candidate {
    std::uint32_t waystone;
    double x, z;
  };
  std::vector<Candidate> candidates;
  for (const math::MapPlace& place : map.places) {
    // found is indexed by waystone number, unlike place_found, which is indexed by place.
    if (!place.waystone || *place.waystone >= map.model.found.size() || map.model.found[*place.waystone] != 1) continue;
    if (map.model.here_waystone == place.waystone) continue;
    candidates.push_back({*place.waystone, place.x, place.z});
  }
  if (candidates.empty()) return;
  const auto count = static_cast<std::ptrdiff_t>(candidates.size());
  // The start when nothing is selected, or when the selection is no longer a candidate: the first
  // going forwards, the last going backwards.
  std::ptrdiff_t next = step < 1 ? count - 1 : 0;
  if (map.selected_waystone) {
    const auto it = std::ranges::find(candidates, *map.selected_waystone, &Candidate::waystone);
    // The remainder of a negative number is negative in C++, so count is added and the remainder
    // taken again. Stepping back from the first of 3 gives -1, then 2.
    if (it != candidates.end()) next = (((it - candidates.begin()) + step) % count + count) % count;
  }
  const Candidate& c = candidates[static_cast<std::size_t>(next)];
  if (map.selected_waystone != c.waystone) {
    map.selected_waystone = c.waystone;
    refresh_hint(map);
  }
  map.following = false;
  map.centre = {c.x, c.z};
}

// Centres on entry k of the combined list. An index that no longer has a matching rumour or
// posting leaves the centre alone.
void focus_entry(MapScreen& map, std::size_t k) {
  const std::size_t heard = map.model.heard_entries.size();
  if (k < heard) {
    const std::vector<std::uint32_t>& rumoured = map.model.rumoured;
    if (k < rumoured.size()) {
      // The heard list shows rumours in reverse, so row 0 belongs to the last element. With 3
      // rumours, row 0 reads index 2.
      const std::uint32_t index = rumoured[rumoured.size() - 1 - k];
      if (index < map.places.size()) {
        // Centres on the rumour's circle, not on the place's own position.
        const math::Circle c = math::rumour_circle(index, map.places[index].x, map.places[index].z);
        map.centre = {c.x, c.z};
      }
    }
  } else {
    const std::size_t j = k - heard;
    if (j >= map.model.postings.size()) return;
    const model::PostingView& posting = map.model.postings[j];
    map.centre = {posting.x, posting.z};
    // A finished posting leads to the place that pays for it, looked up by name. If no place has
    // that name, the posting's own position stands.
    if (posting.stage == model::kDoneStage && map.realm) {
      const auto it = std::ranges::find(map.places, posting.paying_place, &math::MapPlace::name);
      if (it != map.places.end()) map.centre = {it->x, it->z};
    }
  }
  // Otherwise map_screen would put the centre back on the player in the same frame.
  map.following = false;
}

// Selects the nearest found waystone less than 16 units from the point; on a tie the earlier place
// stays. A point with none in reach clears the selection.
void pick_waystone_at(MapScreen& map, std::array<float, 2> p) {
  std::optional<std::uint32_t> best;
  double best_distance = 16;
  for (std::size_t i = 0; i < map.places.size(); ++i) {
    const math::MapPlace& place = map.places[i];
    if (!place.waystone || i >= map.model.place_found.size() || map.model.place_found[i] != 1) continue;
    const std::array<float, 2> q = icon_position(map, place);
    const double d = std::hypot(q[0] - p[0], q[1] - p[1]);
    if (d < best_distance) {
      best_distance = d;
      best = place.waystone;
    }
  }
  if (best == map.selected_waystone) return;
  map.selected_waystone = best;
  refresh_hint(map);
}

MapResult map_screen(MapScreen& map, const MapFrame& frame) {
  MapResult result;
  if (!map.open) return result;
  static const InputFrame kNoInput{};
  const InputFrame& in = frame.input != nullptr ? *frame.input : kNoInput;
  map.clock += frame.dt;
  for (tree::UiTree* t : {&map.header_tree, &map.side_tree}) {
    t->text_scale = frame.text_scale;
    t->font = frame.font;
  }
  map.text_scale = frame.text_scale;
  map.font = frame.font;
  map.device = static_cast<std::uint8_t>(in.last_device);
  rebuild_help(map, frame.map_key_label);
  copy_tree_input(map.tree_input, in);
  const UiInput tree_input{map.tree_input, std::max(frame.ui_scale, 0.25f), frame.dt};

  build_header(map, frame, tree_input);
  // The opening zoom needs a laid-out area, so it waits for a height above 0. It makes the height
  // span 1100 world units, so 880 units give 0.8, but never shows less than fit_zoom allows.
  if (map.fit_pending && map.area_size[1] > 0) {
    map.fit_pending = false;
    map.zoom = std::max(std::min(map.area_size[1] / 1100.0, kMostZoom), fit_zoom(map));
  }
  // Repeated each frame because the limits depend on the area, which changes with the window.
  map.zoom = clamp_zoom(map, map.zoom);
  build_side(map, frame, tree_input);
  tree_events(map, result);

  if (map.skip_input) {
    map.skip_input = false;
  } else if (!result.close) {
    key_input(map, frame, in, result);
    if (!result.close) pad_input(map, frame, in, result);
    // Pointer and touches are handled even when a key or the pad has just closed the map; the
    // close branch below clears the gestures they may leave.
    pointer_input(map, frame, in);
    touch_input(map, frame, in);
  }
  // Comes after the input, so a pan made in this frame has already ended following and is not
  // undone.
  if (map.following) centre_on_player(map);
  clamp_centre(map);
  lay_out_pictures_and_marks(map, frame);

  // Removes the posting and its row together to keep the two lists aligned, so the row is gone
  // from the next frame's list.
  if (result.drop) {
    const auto it = std::ranges::find(map.model.postings, *result.drop, &model::PostingView::id);
    if (it != map.model.postings.end()) {
      const auto at = it - map.model.postings.begin();
      map.model.postings.erase(it);
      if (at < static_cast<std::ptrdiff_t>(map.model.work_entries.size())) {
        map.model.work_entries.erase(map.model.work_entries.begin() + at);
      }
    }
    // With 1 heard and 2 work entries and the last one focused, a drop leaves 2 entries and index
    // 2 past the end, so focus is released.
    if (map.list_index >= map.model.heard_entries.size() + map.model.work_entries.size()) map.list_focus = false;
  }
  if (result.close) {
    map.open = false;
    map.dragging = false;
    map.touches.clear();
    map.pinching = false;
  }
  return result;
}

}  // namespace ov_app::ui::screens::map

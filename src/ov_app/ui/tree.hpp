// This file defines the interface tree every screen rebuilds each frame: `UiTree` (a flat list of keyed
// `UiNode`s over one shared UTF-8 text buffer, plus the interaction state that survives the rebuild by key),
// the node kinds with their payloads, the size rules, `UiStyle` for containers, and `Builder`, the handle a
// screen pushes nodes through (`push`, `fill` and the widget builders `para`, `label`, `text_field`, `row`,
// `image`, `icon_text`, `tabs`, `stepper`, `entry`, `button`, `confirm_button`).
//
// Identity across frames comes only from node keys: 64-bit FNV-1a hashes continued from the parent's key over
// a name (0xFF, the name), a builder tag (0xFF, 0x01, the tag) or an index (0xFE, eight bytes little-endian).
// Layout is layout.hpp, input and focus input.hpp.
//
// Text from outside (peers' chat and names, service texts) enters the buffer only through the builders, which
// turn invalid UTF-8 into U+FFFD and cut a text past 4,096 bytes on a character boundary with "…": every
// range therefore falls on boundaries, and a range that does not is a broken invariant.
#pragma once

#include "ov_app/ui/palette.hpp"
#include "ov_base/fatal.hpp"
#include "ov_render/face/overlay.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_app::ui::tree {

// The all-ones link that points nowhere.
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// The root's key: the FNV-1a offset basis.
inline constexpr std::uint64_t kRootKey = 0xcbf29ce484222325ull;

// Continues a key over bytes, one FNV-1a step per byte.
std::uint64_t hash_bytes(std::uint64_t key, std::string_view bytes);
// The key of a child named by the screen: 0xFF, then the name.
std::uint64_t named_key(std::uint64_t parent, std::string_view name);
// The key of a builder-made child: 0xFF, 0x01, then the tag ("para", "label", ...).
std::uint64_t tag_key(std::uint64_t parent, std::string_view tag);
// The key of an indexed child: 0xFE, then the index as eight bytes little-endian.
std::uint64_t index_key(std::uint64_t parent, std::uint64_t index);

enum class NodeKind : std::uint8_t {
  Box = 0, Scroll = 1, Label = 2, Heading = 3, Button = 4, Toggle = 5, Slider = 6, Choice = 7,
  ChoiceLarge = 8, ChoiceItem = 9, Row = 10, TextField = 11, KeyCap = 12, PadButton = 13, Slot = 14,
  Bar = 15, Swatch = 16, Icon = 17, Image = 18, Space = 19, Entry = 20, Para = 21,
};

// Kinds that take the builder's control height and that the pointer hits: 4 to 11, 14, 16, 20.
bool is_control(NodeKind kind);
// Kinds that keyboard and pad focus may rest on: 4, 5, 6, 7, 8, 10, 11, 14, 16, 20.
bool is_focusable(NodeKind kind);
// `Box`, `Scroll`, `Choice`, `ChoiceLarge`: the kinds whose children are placed.
bool is_container(NodeKind kind);

enum class SizeTag : std::uint32_t { Auto = 0, Fixed = 1, Fill = 2, Shrink = 3, AtMost = 4 };

// How one side of a node is decided; `value` counts for `Fixed` and `AtMost` only.
struct SizeRule {
  SizeTag tag = SizeTag::Auto;
  float value = 0.0f;
  static SizeRule fixed(float v) { return {SizeTag::Fixed, v}; }
  static SizeRule at_most(float v) { return {SizeTag::AtMost, v}; }
  static SizeRule fill() { return {SizeTag::Fill, 0.0f}; }
  static SizeRule shrink() { return {SizeTag::Shrink, 0.0f}; }
};

// Byte offsets into the tree's `text`, on character boundaries.
struct TextRange {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
};

enum class Direction : std::uint8_t { Column = 0, Row = 1, Grid = 2 };
enum class Align : std::uint8_t { Start = 0, Center = 1, End = 2, Stretch = 3 };
enum class Justify : std::uint8_t { Start = 0, Center = 1, End = 2, SpaceBetween = 3 };

// Payload of `Box` and `Scroll`.
struct UiStyle {
  float pad_left = 0, pad_top = 0, pad_right = 0, pad_bottom = 0;
  float spacing = 0;  // between consecutive children, and between grid rows and columns
  Direction direction = Direction::Column;
  std::uint8_t columns = 0;  // grid columns; 0 and 1 both mean one
  std::uint8_t panel = 0;    // background look, 0 none, 1 to 8 the drawing's panels
  Align cross = Align::Start;
  Justify justify = Justify::Start;
  bool equal = false;  // in a row, every child gets the same width
};

// The style of a plain box: children along `direction`, `spacing` apart, aligned `cross` across it.
constexpr UiStyle box_style(Direction direction, float spacing, Align cross = Align::Start) {
  UiStyle s;
  s.direction = direction;
  s.spacing = spacing;
  s.cross = cross;
  return s;
}

// Tones of a `Label`: 0 cream, 1 accent gold, 2 muted, 3 warning orange, 4 faint cream.
struct LabelData {
  std::uint8_t tone = 0;
  std::uint8_t align = 0;  // 0 left, 1 centred, 2 right
  TextRange text;
  float size = 0;
};
struct HeadingData {
  float size = 0;
  TextRange text;
};
struct ButtonData {
  std::uint8_t style = 0;  // 0 to 6, the layout's button styles
  TextRange text;
  TextRange confirm;  // empty for a plain button; else a two-press button
};
struct ToggleData {
  bool value = false;
  bool compact = false;  // a check box rather than an "On"/"Off" switch
};
struct SliderData {
  float value = 0, min = 0, max = 1, step = 0;
  TextRange value_text;
};
// Payload of `Choice` and `ChoiceLarge`.
struct ChoiceData {
  std::uint64_t selected = 0;
  std::uint64_t count = 0;
};
struct ChoiceItemData {
  std::uint8_t style = 0;  // bit 0: the large item style
  TextRange text;
  std::uint64_t index = 0;
};
struct RowData {
  bool current = false;  // drawn highlighted as the current choice
  TextRange caption;
  TextRange value;
};
struct TextFieldData {
  bool masked = false;  // shown and measured as one "*" per character
  std::uint16_t max_len = 0;  // characters
  TextRange text;
  TextRange placeholder;
};
struct KeyCapData {
  TextRange text;
};
struct PadButtonData {
  std::uint8_t button = 0;  // bit number of the button in the pad button mask
};
struct SlotData {
  std::uint8_t item = 0xFF;  // item kind shown as its icon; 0xFF empty
  bool selected = false;
  bool mark = false;  // small corner mark (the quick item), set by the screen after pushing
  std::uint32_t count = 0;  // shown when above 1
};
struct BarData {
  float fraction = 0;  // 0 to 1
  std::uint32_t colour = 0;
};
struct SwatchData {
  std::uint32_t colour = 0;
  bool selected = false;
};
struct IconData {
  std::uint32_t colour = 0;
  std::uint8_t icon = 0;  // atlas sprite id
};
struct ImageData {
  std::uint32_t slot = 0;  // picture texture 0 to 4; larger values mean 4
  std::array<float, 4> uv{};  // left, top, right, bottom
};
struct SpaceData {};
struct EntryData {
  std::uint32_t entry = 0;  // index into the tree's `entries`
};
struct ParaData {
  float size = 0;
  std::uint32_t colour = 0;
  std::uint32_t highlight_colour = 0;
  float wrap = 0;  // 0 for no wrapping
  TextRange text;
  std::uint32_t highlight_start = 0, highlight_end = 0;  // within the text; equal for none
};

// A node's payload; the alternative follows the kind (both `Box` and `Scroll` hold a `UiStyle`, both choice
// groups a `ChoiceData`).
using Payload = std::variant<UiStyle, LabelData, HeadingData, ButtonData, ToggleData, SliderData, ChoiceData,
                             ChoiceItemData, RowData, TextFieldData, KeyCapData, PadButtonData, SlotData, BarData,
                             SwatchData, IconData, ImageData, SpaceData, EntryData, ParaData>;

// Node flag bit 0: the node takes input and is drawn at full opacity.
inline constexpr std::uint8_t kEnabled = 1;

struct UiNode {
  SizeRule width;
  SizeRule height;
  NodeKind kind = NodeKind::Space;
  Payload payload = SpaceData{};
  std::uint64_t key = 0;
  TextRange tip;  // tooltip; empty for none
  std::array<float, 2> measured{};  // written by layout
  std::array<float, 4> rect{};      // x, y, width, height; written by layout
  std::array<float, 4> clip{};      // left, top, right, bottom; written by layout
  float weight = 1.0f;              // share of free space under `Fill`
  std::uint32_t parent = kNone;
  std::uint32_t first_child = kNone, last_child = kNone, next_sibling = kNone;
  std::uint8_t flags = kEnabled;

  bool enabled() const { return (flags & kEnabled) != 0; }
  // The payload as `T`; another kind's payload is a broken invariant.
  template <class T>
  T& as();
  template <class T>
  const T& as() const;
};

// The texts of one `Entry`: t0 a leading tag, t1 the title, t2 a detail line, t3 a right-hand value, t4 a note.
struct EntryRecord {
  std::array<TextRange, 5> texts{};
  std::uint32_t tag_colour = 0, title_colour = 0;
  std::uint32_t stack = 0;  // above 1: "×" and the number after the title
  std::uint32_t value_colour = 0, note_colour = 0;
  std::uint8_t hotkey = 0;  // number key 1 to 9; 0 none
  std::uint8_t item = 0xFF;  // item kind shown at the left; 0xFF none
  bool dimmed = false;
};

// What a caller hands to `Builder::entry`.
struct EntrySpec {
  std::array<std::string_view, 5> texts{};
  std::uint32_t tag_colour = 0, title_colour = 0;
  std::uint32_t stack = 0;
  std::uint32_t value_colour = 0, note_colour = 0;
  std::uint8_t hotkey = 0;
  std::uint8_t item = 0xFF;
  bool dimmed = false;
};

// One `Scroll` node's position, kept across frames by key.
struct ScrollState {
  std::uint64_t key = 0;
  float offset = 0;    // pixels scrolled up, 0 to content - viewport
  float velocity = 0;  // pixels per second (kinetic scrolling)
  float content = 0;   // padding plus children plus gaps
  float viewport = 0;  // the node's placed height
  bool seen = false;   // placed this frame
};

// The platform text input's state as mirrored into the tree.
struct EditState {
  std::uint64_t mode = 2;  // 2 inactive; 0 editing; 1 composing (the drawing highlights `marked`)
  std::array<std::uint64_t, 2> marked{};
  std::string text;
  std::uint64_t cursor = 0, anchor = 0;
  std::uint8_t masked = 0;
  bool submitted = false;  // the committed text changed this frame
};

// The start request handed to the platform text input.
struct TextInputRequest {
  std::string text;
  std::uint64_t max_len = 0;  // characters
  std::array<float, 4> rect{};  // screen rectangle, window pixels
  std::uint8_t masked = 0;
};

// The touch the input step follows.
struct TouchGesture {
  std::uint64_t phase = 2;  // 0 touching no control, 1 touching a control, 2 none
  std::uint64_t node = 0;   // index of the touched node
  std::uint64_t mode = 0;   // 0 undecided tap, 1 dragging a slider, 2 scrolling
  std::uint64_t key = 0;    // the slider's or scroll box's key
  std::uint64_t id = 0;
  std::array<float, 2> start{};
  float held = 0;
  bool long_fired = false;
};

enum class EventKind : std::uint8_t {
  Activated = 0, Toggled = 1, SliderChanged = 2, ChoiceChanged = 3, TextSubmitted = 4, EnterInField = 5,
  Secondary = 6,
};

// What the frame's input did to one node; `on`, `value` or `index` by kind.
struct UiEvent {
  std::uint64_t key = 0;
  EventKind kind = EventKind::Activated;
  bool on = false;
  float value = 0;
  std::uint64_t index = 0;
};

// A key and the `clock` time it was set at.
struct TimedKey {
  std::uint64_t key = 0;
  float time = 0;
};

// The cross-fade from one screen to the next, drawn by ui/transition.hpp. The screen change arms it (`active`
// and `capture_pending` set, `start` = the tree's `clock`); what survives of the outgoing screen is the
// snapshot of the quads it drew in the arming frame.
struct UiTransition {
  bool active = false;
  bool capture_pending = false;
  float start = 0;                  // `clock` when armed
  std::uint8_t outgoing_style = 0;  // the outgoing root's backdrop style
  ov_render::overlay::QuadList snapshot;
  int borrow = 0;  // guards the snapshot: 0 free, -1 taken exclusively, above 0 the shared borrows
};

class Builder;

// One screen's interface. Built fields are rebuilt each frame by `begin`; the rest persists by key.
struct UiTree {
  std::optional<std::uint64_t> default_focus;  // focused first by keys or pad; reset by `begin`
  // Interaction state (input.hpp).
  std::optional<std::uint64_t> focus, hover, press, drag;
  std::optional<TimedKey> armed;  // the two-press button waiting for its second press
  std::optional<TimedKey> flash;  // the button activated last
  EditState edit;
  std::optional<std::uint64_t> editing;
  bool edit_started = false;
  bool edit_ended = false;
  std::optional<TextInputRequest> edit_request;
  std::optional<std::array<std::uint64_t, 2>> selection_request;  // cursor, anchor
  std::optional<std::pair<std::uint64_t, std::uint64_t>> caret_request;  // key, offset
  std::optional<std::array<float, 4>> ime_area;
  std::vector<std::array<float, 4>> field_rects;
  TouchGesture touch;
  std::uint8_t nav_dir = 0xFF;  // 0 up, 1 down, 2 left, 3 right, 0xFF none
  float nav_timer = 0.35f;
  std::optional<std::array<float, 2>> last_pointer;
  std::optional<std::array<float, 2>> tap_empty;
  float hover_time = 0;
  float caret_clock = 0;
  float clock = 0;
  bool keyboard_nav = false;
  bool handled = false;
  bool back = false;
  // Built each frame.
  std::vector<UiNode> nodes;
  std::string text;
  std::vector<EntryRecord> entries;
  // Kept across frames.
  std::vector<ScrollState> scrolls;
  std::vector<UiEvent> events;
  UiTransition transition;
  float text_scale = 1.0f;
  std::uint8_t font = 0;
  std::array<float, 2> size{};

  // Starts the frame's tree: empties the built fields (keeping their storage), pushes the root `Box` of
  // `root_size` with `style`, and returns the builder inside it.
  Builder begin(std::array<float, 2> root_size, const UiStyle& style);

  // The node at `index`; outside the list is a broken invariant.
  UiNode& node(std::uint32_t index);
  const UiNode& node(std::uint32_t index) const;
  // The text of a range; outside the buffer or off a character boundary is a broken invariant.
  std::string_view text_of(TextRange range) const;
  const EntryRecord& entry(std::uint32_t index) const;
  // The index of the first node with `key`, or none.
  std::optional<std::uint32_t> find(std::uint64_t key) const;
  ScrollState* scroll_state(std::uint64_t key);
  // Appends a text from anywhere: invalid UTF-8 becomes U+FFFD, past `kMaxText` bytes it is cut on a
  // boundary with "…". A buffer past 4 GiB is a broken invariant.
  TextRange append_text(std::string_view text);
};

// This frame's first event of `kind` on the control keyed `key`; null for key 0 or none.
const UiEvent* event_of(const UiTree& t, std::uint64_t key, EventKind kind);
// Whether the pointer of the last input step lies outside the first laid-out node keyed `key`: its left and
// top edges count as inside, its right and bottom edges as outside. False without a pointer (none, or grabbed)
// or without such a node. A pop-up closes on a press that this finds outside it.
bool pointer_outside(const UiTree& t, std::uint64_t key);
using Tree = UiTree;

// The handle a screen builds through, returned by `UiTree::begin`. Composite builders enter their container
// and leave `parent` and `key` as they found them, with `last` at the container.
class Builder {
 public:
  Builder(UiTree& tree, std::array<float, 2> root_size) : root_size(root_size), tree(&tree) {}

  std::uint64_t key = kRootKey;  // key of the current parent
  std::array<float, 2> root_size{};
  std::uint64_t last = 0;  // index of the node pushed last, or the container just closed
  UiTree* tree;
  std::uint32_t parent = kNone;
  float control_height = 0;  // fixed height of controls pushed from now on; 0 none
  std::uint8_t flags = kEnabled;

  // Appends one node under `parent`; returns its index and sets `last`.
  std::uint32_t push(std::uint64_t node_key, NodeKind kind, const Payload& payload);
  // The node at `last` fills its parent along the parent's main axis.
  void fill();
  // The node at `last`.
  UiNode& last_node() { return tree->node(static_cast<std::uint32_t>(last)); }

  // Enters the container at `index` (whose key is `container_key`), returning what `leave` restores.
  struct Saved {
    std::uint32_t parent;
    std::uint64_t key;
  };
  Saved enter(std::uint32_t index, std::uint64_t container_key);
  void leave(const Saved& saved, std::uint32_t index);

  struct Highlight {
    std::uint32_t start, end;
    std::uint32_t colour;
  };
  std::uint32_t para(std::string_view text, float size, std::uint32_t colour, float wrap,
                     std::optional<Highlight> highlight = std::nullopt);
  void label(std::string_view text, float size, std::uint8_t tone);
  std::uint64_t text_field(std::string_view name, std::string_view text, std::string_view placeholder, bool masked,
                           std::uint16_t max_len);
  std::uint64_t row(std::string_view caption, std::string_view value, bool current);
  void image(const std::optional<std::array<float, 4>>& uv, float width, float height);
  struct IconText {
    std::string_view text;
    std::uint32_t colour = 0;
    bool icon = false;
  };
  void icon_text(NodeKind kind, const UiStyle& style, const IconText& record);
  std::uint64_t tabs(std::string_view name, std::span<const std::string_view> options, std::uint64_t selected,
                     std::uint8_t large);
  std::uint64_t tabs(std::string_view name, std::initializer_list<std::string_view> options, std::uint64_t selected,
                     std::uint8_t large) {
    return tabs(name, std::span<const std::string_view>(options.begin(), options.size()), selected, large);
  }
  std::uint64_t stepper(std::string_view name, std::string_view value, float value_width);
  std::uint64_t entry(const EntrySpec& spec);
  // A button named `name` under the current key; style 0 is plain, 1 the primary look.
  std::uint64_t button(std::string_view name, std::string_view label, std::uint8_t style = 0);
  std::uint64_t confirm_button(std::string_view name, std::string_view label, std::string_view confirm,
                               std::uint8_t style);
};

template <class T>
T& UiNode::as() {
  T* p = std::get_if<T>(&payload);
  if (p == nullptr) ov_base::fatal("ui tree: a node read as another kind");
  return *p;
}
template <class T>
const T& UiNode::as() const {
  const T* p = std::get_if<T>(&payload);
  if (p == nullptr) ov_base::fatal("ui tree: a node read as another kind");
  return *p;
}

// The accent gold, packed RGBA with red in the lowest byte.
inline constexpr std::uint32_t kAccentGold = palette::kGold;

}  // namespace ov_app::ui::tree

/*
 * Stores a screen as a flat list of nodes linked by index and gives the `Builder` calls that
 * append to it. `begin` empties the last build and pushes the root; after that `push` hangs a node
 * under the current parent, while `enter` and `leave` move that parent and the key prefix down and
 * back up. Texts go into one shared buffer through `append_text`, and nodes hold ranges into it.
 * Indices and ranges last for one build; keys are hashed from names and positions, so the same
 * control gets the same key in the next build, and events and scroll states are matched by key.
 */
#include "ov_app/ui/tree.hpp"

#include "ov_app/ui/text.hpp"

#include <algorithm>
#include <limits>

namespace ov_app::ui::tree {
namespace {

constexpr std::uint64_t kPrime = 0x100000001b3ull;
using text::is_boundary;

// The builders' container choice for `fill`: children laid out in a row.
bool lays_out_in_row(const UiNode& parent) {
  // Choice groups carry `ChoiceData` and not a `UiStyle`, so they are answered before the payload
  // is read as a style.
  if (parent.kind == NodeKind::Choice || parent.kind == NodeKind::ChoiceLarge) return true;
  if (parent.kind == NodeKind::Box || parent.kind == NodeKind::Scroll) {
    return parent.as<UiStyle>().direction == Direction::Row;
  }
  return false;
}

}  // namespace

const UiEvent* event_of(const UiTree& t, std::uint64_t key, EventKind kind) {
  // Key 0 stands for no control, so asking with the key of a button that was not shown finds
  // nothing.
  if (key == 0) return nullptr;
  const auto it = std::ranges::find_if(t.events, [&](const UiEvent& e) { return e.key == key && e.kind == kind; });
  return it == t.events.end() ? nullptr : &*it;
}

std::uint64_t hash_bytes(std::uint64_t key, std::string_view bytes) {
  // The cast keeps bytes from 0x80 up from being sign-extended into the upper bits. The
  // multiplication wraps, which is well defined for unsigned values.
  for (const char c : bytes) key = (key ^ static_cast<unsigned char>(c)) * kPrime;
  return key;
}

std::uint64_t named_key(std::uint64_t parent, std::string_view name) {
  // The byte 0xFF does not occur in valid UTF-8, so it separates the levels: without it "ab" then
  // "c" would hash the same as "a" then "bc".
  return hash_bytes(hash_bytes(parent, "\xFF"), name);
}

std::uint64_t tag_key(std::uint64_t parent, std::string_view tag) {
  // The second prefix byte sets tags apart from names, so an untitled node tagged "icon" does not
  // share a key with a control named "icon".
  return hash_bytes(hash_bytes(parent, "\xFF\x01"), tag);
}

std::uint64_t index_key(std::uint64_t parent, std::uint64_t index) {
  std::uint64_t key = hash_bytes(parent, "\xFE");
  // Feeds all eight bytes, lowest first, whatever the machine's byte order: index 258 goes in as
  // 2, 1 and six zeros.
  for (int i = 0; i < 8; ++i) key = (key ^ ((index >> (8 * i)) & 0xFF)) * kPrime;
  return key;
}

bool is_control(NodeKind kind) {
  const auto v = static_cast<std::uint8_t>(kind);
  // Tests the numeric values of `NodeKind`, so inserting or reordering kinds there changes the
  // result here without a compile error.
  return (v >= 4 && v <= 11) || v == 14 || v == 16 || v == 20;
}

bool is_focusable(NodeKind kind) {
  return is_control(kind) && kind != NodeKind::ChoiceItem;
}

bool is_container(NodeKind kind) {
  return kind == NodeKind::Box || kind == NodeKind::Scroll || kind == NodeKind::Choice ||
         kind == NodeKind::ChoiceLarge;
}

Builder UiTree::begin(std::array<float, 2> root_size, const UiStyle& style) {
  // What belongs to one build is dropped here. Scroll states, events and the transition are not
  // touched, so they carry over to the new nodes.
  default_focus.reset();
  nodes.clear();
  text.clear();
  entries.clear();
  size = root_size;
  Builder b(*this, root_size);
  const std::uint32_t root = b.push(kRootKey, NodeKind::Box, style);
  nodes[root].width = SizeRule::fixed(root_size[0]);
  nodes[root].height = SizeRule::fixed(root_size[1]);
  // From here on pushed nodes become children of the root.
  b.parent = root;
  return b;
}

UiNode& UiTree::node(std::uint32_t index) {
  // An index kept from an earlier build can be out of range, and one that is still in range names
  // whatever node is there now.
  if (index >= nodes.size()) ov_base::fatal("ui tree: a node index outside the tree");
  return nodes[index];
}

const UiNode& UiTree::node(std::uint32_t index) const {
  if (index >= nodes.size()) ov_base::fatal("ui tree: a node index outside the tree");
  return nodes[index];
}

std::string_view UiTree::text_of(TextRange range) const {
  // Summed in 64 bits, so a start near the 32-bit limit cannot wrap around and pass the check.
  const std::uint64_t end = std::uint64_t{range.start} + range.length;
  if (end > text.size()) ov_base::fatal("ui tree: a text range outside the tree's text");
  const std::string_view all(text);
  if (!is_boundary(all, range.start) || !is_boundary(all, end)) {
    ov_base::fatal("ui tree: a text range off a character boundary");
  }
  return all.substr(range.start, range.length);
}

const EntryRecord& UiTree::entry(std::uint32_t index) const {
  if (index >= entries.size()) ov_base::fatal("ui tree: an entry index outside the tree");
  return entries[index];
}

std::optional<std::uint32_t> UiTree::find(std::uint64_t key) const {
  // A linear search in push order: when nodes share a key, the earliest one is found.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].key == key) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

bool pointer_outside(const UiTree& t, std::uint64_t key) {
  // With no pointer, or no node of this key, the answer is false: "outside" is reported when both
  // are known.
  if (!t.last_pointer) return false;
  const std::optional<std::uint32_t> index = t.find(key);
  if (!index) return false;
  const std::array<float, 4>& r = t.node(*index).rect;
  const auto [px, py] = *t.last_pointer;
  // Left and top edges belong to the node, right and bottom do not: for a rectangle at 10 and 40
  // wide, x = 10 is inside and x = 50 is outside.
  return px < r[0] || py < r[1] || px >= r[0] + r[2] || py >= r[1] + r[3];
}

ScrollState* UiTree::scroll_state(std::uint64_t key) {
  for (ScrollState& s : scrolls) {
    if (s.key == key) return &s;
  }
  return nullptr;
}

TextRange UiTree::append_text(std::string_view piece) {
  std::string scratch;
  // `piece` may now be a view into `scratch`, so it has to be copied into the buffer before this
  // function returns.
  piece = text::clean(piece, scratch);
  const std::uint64_t start = this->text.size();
  // Ranges hold 32-bit offsets, so the buffer must not outgrow them.
  if (start + piece.size() > std::numeric_limits<std::uint32_t>::max()) {
    ov_base::fatal("ui tree: the tree's text grew past 4 GiB");
  }
  this->text.append(piece);
  return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(piece.size())};
}

std::uint32_t Builder::push(std::uint64_t node_key, NodeKind kind, const Payload& payload) {
  // `kNone` marks a missing link, so it must not become a real index.
  if (tree->nodes.size() >= kNone) ov_base::fatal("ui tree: too many nodes");
  const auto index = static_cast<std::uint32_t>(tree->nodes.size());
  UiNode& n = tree->nodes.emplace_back();
  n.kind = kind;
  n.payload = payload;
  n.key = node_key;
  n.parent = parent;
  n.flags = flags;
  // A preset that reaches controls alone; a height set on the node after the push still replaces
  // it.
  if (control_height > 0 && is_control(kind)) n.height = SizeRule::fixed(control_height);
  last = index;
  // Appends to the parent's child list through `last_child`, without walking the siblings, so
  // children keep the order in which they were pushed.
  if (parent != kNone) {
    UiNode& p = tree->node(parent);
    if (p.last_child == kNone) {
      p.first_child = index;
    } else {
      tree->node(p.last_child).next_sibling = index;
    }
    p.last_child = index;
  }
  return index;
}

void Builder::fill() {
  UiNode& n = last_node();
  n.weight = 1.0f;
  // Grows along the direction in which the parent lays out its children, so it must be called
  // while the node is still the last one.
  if (n.parent != kNone && lays_out_in_row(tree->node(n.parent))) {
    n.width = SizeRule::fill();
  } else {
    n.height = SizeRule::fill();
  }
}

// Later nodes go under this container and hash from its key. Nested calls must be undone in
// reverse order, each with its own `Saved`.
Builder::Saved Builder::enter(std::uint32_t index, std::uint64_t container_key) {
  const Saved saved{parent, key};
  parent = index;
  key = container_key;
  return saved;
}

void Builder::leave(const Saved& saved, std::uint32_t index) {
  parent = saved.parent;
  key = saved.key;
  // The container counts as the last node again, so a tip or size set right after `leave` applies
  // to it and not to its last child.
  last = index;
}

std::uint32_t Builder::para(std::string_view text, float size, std::uint32_t colour, float wrap,
                            std::optional<Highlight> highlight) {
  ParaData d;
  d.text = tree->append_text(text);
  d.size = size;
  d.colour = colour;
  // With the text's own colour as the default, a refused highlight leaves the paragraph in one
  // colour.
  d.highlight_colour = colour;
  d.wrap = wrap > 0 ? wrap : 0.0f;
  // Offsets are measured against the stored text, which `clean` may have shortened: a highlight
  // that reaches past the cut is dropped whole.
  if (highlight && highlight->start < highlight->end && highlight->end <= d.text.length) {
    // Offsets inside a multi-byte character would break the range's boundary rule: such a highlight is
    // refused as well.
    const std::string_view t = tree->text_of(d.text);
    if (is_boundary(t, highlight->start) && is_boundary(t, highlight->end)) {
      d.highlight_colour = highlight->colour;
      d.highlight_start = highlight->start;
      d.highlight_end = highlight->end;
    }
  }
  return push(tag_key(key, "para"), NodeKind::Para, d);
}

void Builder::label(std::string_view text, float size, std::uint8_t tone) {
  LabelData d;
  d.tone = tone;
  d.text = tree->append_text(text);
  d.size = size;
  push(tag_key(key, "label"), NodeKind::Label, d);
  last_node().as<LabelData>().align = 1;
}

std::uint64_t Builder::text_field(std::string_view name, std::string_view text, std::string_view placeholder,
                                  bool masked, std::uint16_t max_len) {
  TextFieldData d;
  d.masked = masked;
  d.max_len = max_len;
  d.text = tree->append_text(text);
  d.placeholder = tree->append_text(placeholder);
  const std::uint64_t k = named_key(key, name);
  push(k, NodeKind::TextField, d);
  return k;
}

std::uint64_t Builder::row(std::string_view caption, std::string_view value, bool current) {
  RowData d;
  d.current = current;
  d.caption = tree->append_text(caption);
  d.value = tree->append_text(value);
  // The name is fixed, so two rows pushed under the same `key` share one key. Whoever needs to
  // tell them apart has to change `key` in between, for instance with `index_key`.
  const std::uint64_t k = named_key(key, "row");
  push(k, NodeKind::Row, d);
  last_node().width = SizeRule::fill();
  return k;
}

void Builder::image(const std::optional<std::array<float, 4>>& uv, float width, float height) {
  if (uv) {
    push(tag_key(key, "image"), NodeKind::Image, ImageData{0, *uv});
  } else {
    // Without a picture an empty space of the same size is pushed, so the layout does not shift
    // when the picture arrives.
    push(tag_key(key, "space"), NodeKind::Space, SpaceData{});
  }
  last_node().width = SizeRule::fixed(width);
  last_node().height = SizeRule::fixed(height);
}

void Builder::icon_text(NodeKind kind, const UiStyle& style, const IconText& record) {
  const std::uint64_t k = named_key(key, "right");
  const std::uint32_t box = push(k, kind, style);
  const Saved saved = enter(box, k);
  if (record.icon) {
    push(tag_key(key, "icon"), NodeKind::Icon, IconData{kAccentGold, 31});
    last_node().width = SizeRule::fixed(14);
    last_node().height = SizeRule::fixed(14);
  }
  para(record.text, 14, record.colour, 0);
  leave(saved, box);
}

std::uint64_t Builder::tabs(std::string_view name, std::span<const std::string_view> options,
                            std::uint64_t selected, std::uint8_t large) {
  const std::uint64_t count = options.size();
  // The selection is limited to the last option: 7 with three options becomes 2. The empty case is
  // handled first because count - 1 would wrap to a huge number.
  const ChoiceData d{count == 0 ? 0 : std::min<std::uint64_t>(selected, count - 1), count};
  const std::uint64_t k = named_key(key, name);
  const std::uint32_t group = push(k, large == 1 ? NodeKind::ChoiceLarge : NodeKind::Choice, d);
  const Saved saved = enter(group, k);
  for (std::uint64_t i = 0; i < count; ++i) {
    ChoiceItemData item;
    item.style = large;
    item.text = tree->append_text(options[i]);
    item.index = i;
    // Items are keyed by position and not by text, so a changed caption keeps its key.
    push(index_key(k, i), NodeKind::ChoiceItem, item);
  }
  leave(saved, group);
  return k;
}

std::uint64_t Builder::stepper(std::string_view name, std::string_view value, float value_width) {
  const std::uint64_t k = named_key(key, name);
  // A choice of three items with the middle one, the value, marked as selected; the items at 0 and
  // 2 are the ones to step with.
  const std::uint32_t group = push(k, NodeKind::Choice, ChoiceData{1, 3});
  const Saved saved = enter(group, k);
  const std::string_view texts[3] = {"\xE2\x80\xB9", value, "\xE2\x80\xBA"};
  for (std::uint64_t i = 0; i < 3; ++i) {
    ChoiceItemData item;
    item.text = tree->append_text(texts[i]);
    item.index = i;
    push(index_key(k, i), NodeKind::ChoiceItem, item);
    // The fixed width keeps the outer items in place when the value's text gets longer or shorter.
    if (i == 1) last_node().width = SizeRule::fixed(value_width);
  }
  leave(saved, group);
  return k;
}

std::uint64_t Builder::entry(const EntrySpec& spec) {
  EntryRecord r;
  for (std::size_t i = 0; i < 5; ++i) r.texts[i] = tree->append_text(spec.texts[i]);
  r.tag_colour = spec.tag_colour;
  r.title_colour = spec.title_colour;
  r.stack = spec.stack;
  r.value_colour = spec.value_colour;
  r.note_colour = spec.note_colour;
  r.hotkey = spec.hotkey;
  r.item = spec.item;
  r.dimmed = spec.dimmed;
  if (tree->entries.size() >= kNone) ov_base::fatal("ui tree: too many entries");
  // The record goes into a list of its own and the node carries its index. The index is read
  // before the append, so it points at the new record.
  const auto index = static_cast<std::uint32_t>(tree->entries.size());
  tree->entries.push_back(r);
  const std::uint64_t k = named_key(key, "row");
  push(k, NodeKind::Entry, EntryData{index});
  last_node().width = SizeRule::fill();
  return k;
}

std::uint64_t Builder::button(std::string_view name, std::string_view label, std::uint8_t style) {
  ButtonData d;
  d.style = style;
  d.text = tree->append_text(label);
  // The key comes from `name`, not from `label`, so a button may change its wording between builds
  // and still match its events.
  const std::uint64_t k = named_key(key, name);
  push(k, NodeKind::Button, d);
  return k;
}

std::uint64_t Builder::confirm_button(std::string_view name, std::string_view label, std::string_view confirm,
                                      std::uint8_t style) {
  ButtonData d;
  d.style = style;
  d.text = tree->append_text(label);
  // The question is stored with the button, which is otherwise built and keyed as in `button`.
  d.confirm = tree->append_text(confirm);
  const std::uint64_t k = named_key(key, name);
  push(k, NodeKind::Button, d);
  return k;
}

}  // namespace ov_app::ui::tree

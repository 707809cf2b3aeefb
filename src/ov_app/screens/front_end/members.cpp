/*
 * Builds the form anew each frame, runs the input over the finished tree and then acts on the
 * resulting events, so a change made while handling them shows one frame later. The member list
 * comes from the account client and counts only while it belongs to the state's world. Adds and
 * removals go out as tracked requests whose answers are collected here: an error becomes the
 * screen's message, a successful add empties the typed name. `enter_members` belongs before a
 * visit's first frame, or an answer left from an earlier visit would be taken for a new one.
 */
#include "ov_app/screens/front_end/members.hpp"

#include "ov_app/account/body.hpp"
#include "ov_app/account/errors.hpp"
#include "ov_app/account/helpers.hpp"
#include "ov_app/account/requests.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/screens/front_end/front_end.hpp"
#include "ov_base/utf8.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::ui::screens::front_end {
namespace {

using tree::Builder;
using tree::NodeKind;

constexpr std::uint32_t kMembersNoteColour = 0xff88a8b8u;
constexpr std::uint32_t kMembersMessageColour = 0xff50a0f0u;

// Key 0 stands for a widget that was not built, so it matches no event.
bool members_event(const tree::UiTree& t, std::uint64_t key, tree::EventKind kind) {
  return key != 0 && std::ranges::any_of(t.events, [&](const tree::UiEvent& e) { return e.key == key && e.kind == kind; });
}

bool members_in_flight(const account::Account& a, account::RequestKind kind) {
  return std::ranges::any_of(a.in_flight, [&](const account::InFlight& f) { return f.kind == kind; });
}

// The text width of the screen's paragraphs: the column less H and 12, H being 24 on a narrow or short window.
float members_text_width(std::array<float, 2> size) {
  // A 1280 by 720 window gives 480 - 48 - 12 = 420, a 400 by 800 one 368 - 24 - 12 = 332. A window
  // 60 wide would come to -8, which the last line raises to 1.
  const float column = std::min(size[0] - 32.0f, 480.0f);
  const float h = size[0] <= 520 ? 24.0f : (size[1] > 480 ? 48.0f : 24.0f);
  return std::max(column - h - 12.0f, 1.0f);
}

std::string knights_caption(const account::MemberRecord& m) {
  if (m.knights.empty()) return "(no knights yet)";
  std::string out;
  for (const std::string& name : m.knights) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// The keys of one frame's widgets. `rows[i]` belongs to member `i`, so the index of an activated
// row is the new selection.
struct MembersKeys {
  std::vector<std::uint64_t> rows;
  std::uint64_t field = 0, add = 0, remove = 0, back = 0;
};

}  // namespace

void enter_members(WorldMembersState& state, account::Account& account) {
  state.message.reset();
  for (const account::RequestKind kind :
       {account::RequestKind::Members, account::RequestKind::AddMember, account::RequestKind::RemoveMember}) {
    // A leftover error would reappear as the message, and a leftover successful add would empty
    // the name being typed. Requests still in flight are left alone.
    std::erase_if(account.answers, [&](const account::Answer& a) { return a.kind == kind; });
  }
}

Nav members_screen(WorldMembersState& state, tree::UiTree& t, const UiInput& input, std::array<float, 2> size,
                   account::Account& account, double now_ms) {
  // Null means the list of this world has not arrived, also when the account still holds another
  // world's; an empty list means the world has no members.
  const std::vector<account::MemberRecord>* members =
      account.members && account.members->world_id == state.world_id ? &account.members->members : nullptr;
  const std::size_t count = members ? members->size() : 0;
  // The list can shrink between frames, so the index is brought back into range before a row is
  // drawn as selected: 9 with two members becomes 1.
  state.selected = count == 0 ? 0 : std::min<std::uint64_t>(state.selected, count - 1);
  const bool adding = members_in_flight(account, account::RequestKind::AddMember);
  const bool removing = members_in_flight(account, account::RequestKind::RemoveMember);

  tree::UiStyle root;
  root.spacing = 12;
  root.cross = tree::Align::Center;
  root.justify = tree::Justify::Center;
  root.panel = 3;
  Builder b = t.begin(size, root);
  b.push(tree::named_key(b.key, "title"), NodeKind::Heading,
         tree::HeadingData{size[1] <= 480 ? 24.0f : 34.0f, b.tree->append_text("Members")});
  tree::UiStyle column;
  column.spacing = 8;
  column.cross = tree::Align::Stretch;
  const std::uint64_t body_key = tree::named_key(b.key, "body");
  const std::uint32_t body = b.push(body_key, NodeKind::Box, column);
  t.node(body).width = tree::SizeRule::fixed(std::min(size[0] - 32.0f, 480.0f));
  const Builder::Saved in_body = b.enter(body, body_key);
  const float wrap = members_text_width(size);
  kit::left_label(b, state.world_name, 18, 1);
  b.para("Members play in this world with their own knights, whenever it is open.", 14, kMembersNoteColour, wrap);

  MembersKeys keys;
  tree::UiStyle list_style;
  list_style.spacing = 4;
  list_style.cross = tree::Align::Stretch;
  const std::uint64_t list_key = tree::named_key(b.key, "list");
  // The list scrolls once its rows would push the form below the window: each row is 28 high, 4 apart.
  const std::uint32_t list = b.push(list_key, NodeKind::Scroll, list_style);
  const std::size_t shown = std::min(count, kMaxMembers);
  if (shown > 0) {
    // The last row has no gap after it: 3 rows take 32 * 3 - 4 = 92, 16 rows take 508.
    const float rows_height = 32.0f * static_cast<float>(shown) - 4.0f;
    // The 300 is set aside for the rest of the form. The floor of 96 keeps three rows in view in a
    // low window, even if the form then overflows.
    const float room = std::max(size[1] - 2.0f * screen_margin(size[1]) - 300.0f, 96.0f);
    t.node(list).height = tree::SizeRule::fixed(std::min(rows_height, room));
  }
  const Builder::Saved in_list = b.enter(list, list_key);
  if (!members) {
    kit::left_label(b, "Loading…", 16, 2);
  } else if (members->empty()) {
    kit::left_label(b, "No members yet.", 16, 2);
  } else {
    for (std::size_t i = 0; i < shown; ++i) {
      const account::MemberRecord& m = (*members)[i];
      const std::uint64_t parent_key = b.key;
      // Keys come from the position in the list, so two members with the same caption still get
      // different row keys.
      b.key = tree::index_key(list_key, i);
      keys.rows.push_back(b.row(knights_caption(m), "since " + account::date_words(m.addedAt), state.selected == i));
      b.key = parent_key;
    }
  }
  b.leave(in_list, list);

  tree::UiStyle row;
  row.direction = tree::Direction::Row;
  row.spacing = 8;
  row.cross = tree::Align::Center;
  const std::uint64_t new_key = tree::named_key(b.key, "new");
  const std::uint32_t new_row = b.push(new_key, NodeKind::Box, row);
  const Builder::Saved in_row = b.enter(new_row, new_key);
  keys.field = b.text_field("name", state.name, "One of their knights’ names", false, 20);
  b.fill();
  // Kept so that switching off one button does not reach the widgets after it; the same value is
  // put back after "Add" and after "Remove".
  const std::uint8_t flags = b.flags;
  if (count >= kMaxMembers || adding) b.flags = static_cast<std::uint8_t>(flags & ~tree::kEnabled);
  tree::ButtonData add;
  add.text = b.tree->append_text("Add");
  keys.add = tree::named_key(b.key, "add");
  b.push(keys.add, NodeKind::Button, add);
  b.flags = flags;
  b.leave(in_row, new_row);

  if (state.message) b.para(*state.message, 14, kMembersMessageColour, wrap);
  // With no list or no members there is nothing to remove, and a removal under way blocks a second
  // one.
  if (!members || count == 0 || removing) b.flags = static_cast<std::uint8_t>(flags & ~tree::kEnabled);
  keys.remove = b.confirm_button("remove", "Remove", "Again to remove", 0);
  b.flags = flags;
  b.leave(in_body, body);
  keys.back = back_footer(b);
  t.default_focus = keys.field;
  // Events exist only after this call, and it needs the finished tree, so the checks below cannot
  // move above it.
  handle_input(t, input);

  for (std::size_t i = 0; i < keys.rows.size(); ++i) {
    if (members_event(t, keys.rows[i], tree::EventKind::Activated)) state.selected = i;
  }
  // Stored before the add is handled, so text submitted in the same frame as Enter is the text
  // that gets sent.
  if (members_event(t, keys.field, tree::EventKind::TextSubmitted)) state.name = field_text(t, keys.field);
  const bool send_add = members_event(t, keys.add, tree::EventKind::Activated) ||
                        members_event(t, keys.field, tree::EventKind::EnterInField);
  // The limits are checked again because Enter in the field does not pass through the "Add" button
  // and works while that is off.
  if (send_add && !adding && count < kMaxMembers) {
    // Only the sent copy is trimmed; a name of spaces alone ends up empty and is refused without a
    // request.
    const std::string name(ov_base::trim(state.name));
    if (name.empty()) {
      state.message = "Type the name of one of their knights.";
    } else {
      state.message.reset();
      account::BodyWriter writer;
      writer.text("knightName", name);
      // `adding` was read at the top of the frame, so the button goes off from the next frame on.
      account::track(account, account::InFlightKind::ForMember, account::RequestKind::AddMember,
                     account::send(account.api, account::make_request(
                                                    account.api, ov_platform::net::WebMethod::Post,
                                                    "/worlds/" + account::encode_component(state.world_id) + "/members",
                                                    std::move(writer).finish())),
                     state.world_id);
    }
  }
  if (members_event(t, keys.remove, tree::EventKind::Activated) && members && state.selected < count && !removing) {
    const account::MemberRecord& m = (*members)[state.selected];
    // The followup names the member and the world, which the request below, tracked as
    // `ForNothing`, is not given.
    account.followups.push_back({account::RequestKind::RemoveMember,
                                 account::Followup{account::Followup::Form::RemoveMember, m.id, state.world_id}});
    account::track(account, account::InFlightKind::ForNothing, account::RequestKind::RemoveMember,
                   account::send(account.api, account::make_request(
                                                  account.api, ov_platform::net::WebMethod::Delete,
                                                  "/worlds/" + account::encode_component(state.world_id) + "/members/" +
                                                      account::encode_component(m.id),
                                                  std::nullopt)));
  }
  for (const account::RequestKind kind :
       {account::RequestKind::Members, account::RequestKind::AddMember, account::RequestKind::RemoveMember}) {
    // Takes at most one answer of each kind a frame. If several fail together, the last kind in
    // this list sets the message.
    const std::optional<account::Answer> answer = account::take_answer(account, kind);
    if (!answer) continue;
    if (answer->error) {
      state.message = account::api_error_message(*answer->error, kind, now_ms).text;
    } else if (kind == account::RequestKind::AddMember) {
      // Emptied only on success, so a refused name stays in the field to be corrected.
      state.name.clear();
    }
  }
  // Checked last, so the answers of the frame that leaves the screen are still taken.
  if (members_event(t, keys.back, tree::EventKind::Activated)) return Nav::back();
  return {};
}

}  // namespace ov_app::ui::screens::front_end

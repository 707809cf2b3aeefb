// This file defines the panel host: `PanelState`, the stack of panels shown over the world (talk, shop, stash,
// barber, the watch's notice board, the travelling trader) with the talk's history, the views of the shop, board
// and trader the play flow fills, the interface tree the panels are drawn with and the top panel's
// `PanelModel`; the three stack operations (`open`, `back_to_talk`, `close_all`); `build_model`, which fills the
// model from the views; and `run`, one frame of the panels, which hands back the player's input records.
// `panels_from_events` turns the frame's events into the talk's contents; `panel_rules` then closes or steps
// back what the situation no longer holds.
//
// Names: the talk's said lines are `lines`, its topics `choices`, its answer text `status`; the partner is
// `partner` while `talking` is 1 (`talk_partner`).
#pragma once

#include "ov_app/ui/input.hpp"
#include "ov_app/ui/portrait.hpp"
#include "ov_app/screens/barber.hpp"
#include "ov_app/screens/panels_model.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/records/postings_board.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/view/shop_view.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_realm {
struct Realm;
}  // namespace ov_realm

namespace ov_sim::systems::trade::sites {
struct TradeTables;
}  // namespace ov_sim::systems::trade::sites

namespace ov_app::ui::screens::panels {

// Panel kinds (`PanelKind`), the byte of a stack entry.
using PanelKind = std::uint8_t;
inline constexpr PanelKind kTalk = 0;
inline constexpr PanelKind kShop = 1;
inline constexpr PanelKind kStash = 2;
inline constexpr PanelKind kBarber = 3;
inline constexpr PanelKind kWatch = 4;
inline constexpr PanelKind kTrader = 5;

// The talk history holds this many lines.
inline constexpr std::size_t kTalkLines = 3;
// No topic chosen.
inline constexpr std::uint8_t kNoTopic = 255;

// One line of the talk history.
struct TalkEntry {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> span;  // byte offsets of a part to highlight
  std::string text;
  bool from_player = false;
  bool faded = false;
  friend bool operator==(const TalkEntry&, const TalkEntry&) = default;
};

// What a row's entry or extra button is this frame.
struct RowButton {
  bool present = false;
  std::uint64_t key = 0;
};

// The generic panel's tree as it was built, before any input step touched it (sizes, places, a switch moved
// by keys), and what it was built from. A frame whose model, kind, window size, input method and text measure
// are those of the copy starts from the copy instead of building the same tree again: most frames a panel is
// open change none of them.
struct KeptTree {
  // What a tree is built from.
  struct From {
    std::uint32_t model = 0;  // `model_builds` when built
    PanelKind kind = 0;
    std::array<float, 2> root{};
    ov_platform::input::InputDevice device{};
    float text_scale = 0;
    std::uint8_t font = 0;
    bool operator==(const From&) const = default;
  };
  std::optional<From> from;  // none: nothing kept
  std::vector<tree::UiNode> nodes;
  std::string text;
  std::vector<tree::EntryRecord> entries;
};

struct PanelState {
  std::vector<PanelKind> stack;                      // panel kinds, top last
  std::vector<std::optional<std::uint64_t>> saved;   // per entry: its focus while covered (may run short)
  std::string status;
  std::vector<TalkEntry> lines;  // oldest first, at most `kTalkLines`
  std::string prompt;
  std::vector<std::uint8_t> choices;  // the replies the person offers
  std::string title;
  std::uint32_t talking = 0;  // 1 while a talk is on
  std::uint32_t partner = 0;  // the person talked to
  std::uint8_t mood = 0;
  std::uint8_t pending_topic = kNoTopic;  // 1..8 chosen in the talk panel
  std::optional<std::uint32_t> board;     // the notice board last opened (its place); none before the first
  bool changed = false;

  // The panels' interface and this frame's keys.
  tree::UiTree tree;
  bool tabs_shown = false;
  std::uint64_t tabs_key = 0;
  std::vector<std::uint64_t> row_keys;
  std::vector<RowButton> row_buttons;
  std::uint64_t panel_key = 0;
  std::uint64_t back_key = 0;

  // The views the play flow fills.
  std::optional<ov_sim::view::ShopView> shop;
  std::optional<ov_sim::systems::postings::BoardView> board_view;
  BoardDanger danger;
  std::optional<TraderPanel> trader;
  std::optional<BarberPrices> barber;  // present when a barber works at the shop at hand
  ov_rules::looks::Looks knight_looks;  // the player's knight as it looks now
  portrait::PortraitState* portraits = nullptr;  // the play world's portrait cache, borrowed; none: empty heads
  std::vector<ov_rules::items::ItemStack> bag;
  std::uint32_t gold = 0;
  std::uint32_t stash_gold = 0;
  std::vector<ov_rules::items::ItemStack> stash;

  PanelModel model;
  barber::BarberState barber_state;
  std::vector<ov_sim::resources::PlayerInput> commands;  // this frame's records
  std::uint8_t shop_side = 0;   // 0 "Buy", 1 "Sell"
  std::uint8_t stash_side = 0;  // 0 "Take out", 1 "Put in"
  bool refresh = true;
  bool focus_first_row = false;
  std::uint8_t closed = 0;  // 1 once the last panel closed, 0 when one opens on an empty stack
  std::uint8_t last_topic = kNoTopic;
  std::uint32_t model_builds = 0;  // how often the model was rebuilt
  KeptTree kept;                   // the generic panel's tree as last built
  std::uint32_t tree_builds = 0;   // how often the generic panel's tree was built rather than taken from `kept`

  std::optional<PanelKind> top() const {
    return stack.empty() ? std::nullopt : std::optional(stack.back());
  }
  std::optional<std::uint32_t> talk_partner() const {
    return talking == 1 ? std::optional(partner) : std::nullopt;
  }
};
// The notices' code calls the state its host.
using PanelHost = PanelState;

// Opens a panel of `kind` (nothing but a refresh when that kind is on top): a talk pops down to the talk; a
// shop or the board goes on the talk, else stands alone; the stash and the barber go on the current panel; the
// trader always stands alone.
void open(PanelState& state, PanelKind kind);
// Back to the talk when one with topics is on and on the stack, else closes all.
void back_to_talk(PanelState& state);
// Empties the stack and ends the talk.
void close_all(PanelState& state);

// Replaces the model with the top panel's content, read from the views.
void build_model(PanelState& state);

// One frame of the panels, called while the stack is not empty: builds (or takes from `kept`) and lays out the
// tree, applies the input and returns the player's input records (borrowed until the next call). `root` is the window size in
// interface units; `interact_pressed` is the use key pressed this frame.
std::span<const ov_sim::resources::PlayerInput> run(PanelState& state, std::uint32_t player, const UiInput& input,
                                                    std::array<float, 2> root, bool interact_pressed);

// The question the player's echoed line asks for a topic 1..8; empty for any other.
std::string_view topic_question(std::uint8_t topic);

// The names the events pass needs; an empty text when unknown. People are named by their label (the name and
// the title of their trade, `ov_sim::view::person_label`), which needs the trade tables: without them a person
// has no name. `removed` is the people's set of persons removed for good (none: nobody was).
struct PanelNames {
  const ov_realm::Realm* realm = nullptr;
  const ov_sim::systems::trade::sites::TradeTables* tables = nullptr;
  const std::set<std::uint32_t>* removed = nullptr;
};

// The name a panel gives realm person `person`: the label, with "Through the door: " before it when
// `through_door`; empty without the trade tables or for a person past the realm's persons.
std::string display_name(const PanelNames& names, std::uint32_t person, bool through_door);

// The events pass: the frame's events about `player`, in order.
void panels_from_events(PanelHost& host, std::span<const ov_sim::events::Event> events, std::uint32_t player,
                        const PanelNames& names);

// What the panel rules read of the frame.
struct PanelSituation {
  std::optional<std::uint32_t> board{};  // the board the player stands at
  bool in_trade = false;
  bool partner_known = false;  // the player has a trade-talk entry whose partner can be named
  bool trader_near = false;    // a view, a trader, on foot, at most 3 m
  bool ticked = false;         // the simulation advanced this frame
};

// The panel rules, after the events pass.
void panel_rules(PanelHost& host, const PanelSituation& situation);

// The horizontal distance at which the travelling trader's panel stays open, metres.
inline constexpr double kTraderReach = 3.0;

// Whether the player is near the travelling trader: a view this frame, a trader present, on foot, and at most
// 3 m apart on the ground plane (`dx`, `dz` from the player to the trader).
bool near_trader(bool view, bool trader, bool riding, double dx, double dz);

}  // namespace ov_app::ui::screens::panels

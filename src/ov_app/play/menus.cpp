#include "ov_app/play/menus.hpp"

#include "ov_app/account/records.hpp"
#include "ov_app/account/play_new_world.hpp"
#include "ov_app/account/rules.hpp"
#include "ov_app/online/state.hpp"
#include "ov_app/play/state.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/ui/kit_form.hpp"
#include "ov_app/screens/new_game/build.hpp"
#include "ov_app/screens/front_end/members.hpp"
#include "ov_base/log.hpp"
#include "ov_platform/clock.hpp"
#include "ov_platform/open_url.hpp"
#include "ov_rules/looks.hpp"

#include <algorithm>
#include <utility>

namespace ov_app::play::menus {
namespace {

namespace tree = ui::tree;
using front_end::FrontScreen;
using front_end::MenuTag;
using front_end::Nav;

bool has_event(const tree::UiTree& t, std::uint64_t key, tree::EventKind kind) {
  return std::ranges::any_of(t.events, [&](const tree::UiEvent& e) { return e.key == key && e.kind == kind; });
}

Nav nav_of(const account::NavRequest& nav) {
  using Action = account::NavRequest::Action;
  const auto screen = static_cast<FrontScreen>(nav.page);
  switch (nav.action) {
    case Action::Back: return Nav::back();
    case Action::Open: return Nav::push(screen);
    case Action::Replace: return Nav::replace(screen);
    case Action::BackTwice: return Nav::back_twice();
    case Action::None: break;
  }
  return {};
}

bool in_flight(const account::Account& a, account::RequestKind kind) {
  return std::ranges::any_of(a.in_flight, [&](const account::InFlight& f) { return f.kind == kind; });
}

// The knight creator, for a new knight or a knight's looks: a made knight becomes the play screen's, and the
// creator's last reset for the account's first knight goes on to the new world's form.
void knight_page(Pages& p, front_end::PageFrame& f, double now_ms) {
  // The name field takes the keys on entry.
  const ui::screens::creator::CreatorResult r =
      ui::screens::creator::creator_screen(p.creator, f.tree, f.input, f.size, f.account, now_ms, f.entered && !p.touch,
                                           p.portrait_cache);
  if (r.hear) {
    f.action = front_end::action(MenuTag::HearVoice);
    f.action.looks = *r.hear;
    return;
  }
  if (r.made) {
    const std::size_t count = f.account.knights ? f.account.knights->size() : 0;
    p.play.selected_knight = count > 0 ? count - 1 : 0;
    f.nav = f.front.last_reset_new ? Nav::replace(FrontScreen::NewWorld) : Nav::back();
    return;
  }
  if (r.back) f.nav = Nav::back();
}

// A new world of the account's own: its name, a difficulty and, on request, its rules in three tabs.
void world_page(Pages& p, front_end::PageFrame& f, double now_ms) {
  const bool busy = in_flight(f.account, account::RequestKind::CreateWorld);
  account::NewWorldForm& form = p.world;
  tree::UiStyle root;
  root.spacing = 12;
  root.cross = tree::Align::Center;
  root.justify = tree::Justify::Center;
  root.panel = 3;
  tree::Builder b = f.tree.begin(f.size, root);
  if (f.size[1] > 480) {
    b.push(tree::named_key(b.key, "title"), tree::NodeKind::Heading,
           tree::HeadingData{34.0f, b.tree->append_text("New world")});
  }
  tree::UiStyle column;
  column.spacing = 6;
  column.cross = tree::Align::Stretch;
  const std::uint64_t ck = tree::named_key(b.key, "form");
  const std::uint32_t box = b.push(ck, tree::NodeKind::Box, column);
  f.tree.node(box).width = tree::SizeRule::fixed(std::min(f.size[0] - 32.0f, 640.0f));
  const tree::Builder::Saved saved = b.enter(box, ck);
  const ui::screens::new_game::NewGameForm shown{.name = form.name, .name_error = form.name_message,
                                                 .tab = form.section, .options = form.options,
                                                 .advanced = form.details, .difficulty = form.chosen_preset};
  ui::screens::new_game::NewGameKeys keys;
  ui::screens::new_game::build(keys, shown, account::recognise_preset(form.options) == ov_sim::Preset::Custom,
                               {0, 0, 0}, b);
  const std::uint64_t create = ui::kit::primary_button(b, busy ? "Making\u2026" : "Make world");
  b.leave(saved, box);
  const std::uint64_t back = front_end::back_footer(b);
  f.tree.default_focus = keys.name;
  if (f.entered && !p.touch) f.tree.focus = keys.name;  // the name field takes the keys on entry
  ui::handle_input(f.tree, f.input);
  const account::NewWorldIds ids{.name = keys.name, .preset = keys.difficulty, .fun_mode = keys.mode,
                                 .details = keys.advanced, .section = keys.tabs, .enemy_health = keys.health,
                                 .enemy_damage = keys.damage, .density = keys.density, .comeback = keys.comeback,
                                 .sword = keys.sword, .bow = keys.bow, .magic = keys.magic, .mana_regen = keys.mana,
                                 .health_regen = keys.regen, .horses = keys.horses, .time_of_day = keys.time,
                                 .day_length = keys.day, .weather = keys.weather, .defaults = keys.reset,
                                 .create = create, .back = back};
  std::uint8_t command = 0;
  account::NavRequest nav;
  account::new_world_form(command, form, f.tree, ids, f.account, nav, account::NavRequest::Action::Back, now_ms);
  if (nav.action != account::NavRequest::Action::None) {
    if (nav.page == account::kPlayPage) p.play.selected_world = 0;
    f.nav = nav_of(nav);
  }
}

// A world's members: the world the play screen chose, the message and the last answers forgotten on entry.
void members_page(Pages& p, front_end::PageFrame& f, double now_ms) {
  front_end::WorldMembersState& state = f.front.members;
  if (f.entered || state.world_id != p.choice.world_id) {
    if (state.world_id != p.choice.world_id) state = front_end::WorldMembersState{};
    state.world_id = p.choice.world_id;
    state.world_name = p.choice.world_name;
    front_end::enter_members(state, f.account);
  }
  f.nav = front_end::members_screen(state, f.tree, f.input, f.size, f.account, now_ms);
}

// A screen this build does not have: its absence said, and the way back.
void missing_page(front_end::PageFrame& f) {
  tree::UiStyle root;
  root.spacing = 8;
  root.cross = tree::Align::Center;
  root.justify = tree::Justify::Center;
  root.panel = 3;
  tree::Builder b = f.tree.begin(f.size, root);
  b.label("Not available in this build", 18, 2);
  const std::uint64_t back = front_end::back_footer(b);
  f.tree.default_focus = back;
  ui::handle_input(f.tree, f.input);
  if (has_event(f.tree, back, tree::EventKind::Activated)) f.nav = Nav::back();
}

void play_page(Pages& p, front_end::PageFrame& f, double now_ms) {
  account::PlayCommand command = account::PlayCommand::Nothing;
  account::NavRequest nav;
  account::play_screen(command, p.play, f.tree, {f.input, f.size, now_ms}, f.account, p.portraits, p.choice,
                       p.members, f.front.join, nav);
  f.nav = nav_of(nav);
  switch (command) {
    case account::PlayCommand::Start: p.start = true; break;
    case account::PlayCommand::NewKnight: f.action = front_end::action(MenuTag::ResetCreator); break;
    case account::PlayCommand::ChooseLooks: f.action = front_end::action(MenuTag::ChooseLooks); break;
    case account::PlayCommand::FirstKnight: f.action = front_end::action(MenuTag::ResetCreatorNew); break;
    case account::PlayCommand::Nothing: break;
  }
}

// The leaderboards, from the title: the last failed board forgotten on entry, Back or Escape to the title.
void boards_page(Pages& p, front_end::PageFrame& f, double now_ms) {
  if (f.entered) ui::screens::boards::enter_boards(p.boards);
  bool leave = false;
  ui::screens::boards::boards_screen(p.boards, f.tree, f.input, f.size, f.account, p.portraits, leave, now_ms);
  if (leave) f.nav = Nav::back();
}

// The flow's pages are the front end's screens, in the same order.
static_assert(static_cast<std::size_t>(FrontScreen::Boards) + 1 == kMenuPageCount);
std::string_view screen_name(FrontScreen s) { return page_name(static_cast<MenuPage>(s)); }

// The screen's headings and buttons, in order: its words a person reads first. Fields, labels and paragraphs
// stay out, so that nothing typed (an address, a password) reaches the log.
std::string screen_words(const tree::UiTree& t) {
  std::string out;
  for (const tree::UiNode& n : t.nodes) {
    std::string_view text;
    if (n.kind == tree::NodeKind::Heading) text = t.text_of(n.as<tree::HeadingData>().text);
    if (n.kind == tree::NodeKind::Button) text = t.text_of(n.as<tree::ButtonData>().text);
    if (text.empty()) continue;
    if (!out.empty()) out += " | ";
    out += text;
  }
  return out;
}

}  // namespace

void Pages::page(front_end::PageFrame& f) {
  const double now_ms = ov_platform::now_ms();
  const bool on_account = front_end::is_account_page(f.screen);
  if (last && front_end::is_account_page(*last) && !on_account) account::leave_account_pages(account);
  if (on_account && (f.entered || last != f.screen)) {
    account::enter_account_page(account, static_cast<account::AccountPage>(f.screen), f.account);
  }
  last = f.screen;
  if (on_account) {
    account::NavRequest nav;
    account::account_screen(account, static_cast<account::AccountPage>(f.screen), f.tree,
                            {f.input, f.size, now_ms, touch}, f.account, local, links, nav);
    f.nav = nav_of(nav);
    if (std::exchange(account.restart_creator, false)) f.front.creator_reset_request = true;
    return;
  }
  switch (f.screen) {
    case FrontScreen::Play: play_page(*this, f, now_ms); break;
    case FrontScreen::NewKnight:
    case FrontScreen::Looks: knight_page(*this, f, now_ms); break;
    case FrontScreen::NewWorld: world_page(*this, f, now_ms); break;
    case FrontScreen::Boards: boards_page(*this, f, now_ms); break;
    case FrontScreen::Members: members_page(*this, f, now_ms); break;
    default: missing_page(f); break;
  }
}

Menus start_menus(account::Account account, std::string site) {
  Menus m;
  m.account = std::move(account);
  m.pages = std::make_shared<Pages>();
  m.pages->links.site = std::move(site);
  // The terms and privacy pages open in the desktop's browser; the game does not wait for it. A desktop with
  // no browser leaves the page as it was: the failure is neither shown nor logged.
  m.pages->links.open = [](std::string_view address) { static_cast<void>(ov_platform::open_url(address)); };
  m.front.pages = m.pages;
  m.front.stack.push_back(front_end::ScreenEntry{FrontScreen::Main});
  return m;
}

void set_game_lookups(Menus& menus, std::string base,
                      std::function<std::shared_ptr<ov_platform::net::WebSender>()> start_worker) {
  if (!base.empty()) menus.front.join.base = std::move(base);
  menus.front.join.start_worker = std::move(start_worker);
}

MenuFrame menus_frame(Menus& menus, const ui::UiInput& input, std::array<float, 2> size, double now_ms,
                      front_end::SettingsContext& settings) {
  MenuFrame out;
  const std::optional<FrontScreen> before = top_screen(menus);
  menus.pages->start = false;
  menus.pages->touch = input.state.last_device == ov_platform::input::InputDevice::Touch;
  front_end::run(out.action, menus.front, menus.tree, {input, now_ms}, size, menus.host, menus.local, menus.account,
                 settings);
  out.start = std::exchange(menus.pages->start, false);
  if (out.action.tag == front_end::MenuTag::JoinGame) out.join = std::exchange(menus.front.join_request, std::nullopt);
  // The creator's resets: a new knight (the account's first, or another), or the looks of the chosen knight.
  switch (std::exchange(menus.front.creator_reset, front_end::MenuTag::Nothing)) {
    case front_end::MenuTag::ResetCreator:
    case front_end::MenuTag::ResetCreatorNew:
      ui::screens::creator::reset_new(menus.pages->creator,
                                      menus.account.knights ? menus.account.knights->size() : 0);
      break;
    case front_end::MenuTag::ChooseLooks:
      ui::screens::creator::reset_existing(menus.pages->creator, menus.pages->choice.knight_id);
      break;
    default: break;
  }
  if (out.action.tag == front_end::MenuTag::OpenWaves && menus.front.waves) {
    const ui::screens::waves_setup::NewWavesState& set_up = *menus.front.waves;
    ov_net::codec::WorldRules rules = online::game::world_rules(set_up.options);
    rules.type = ov_net::codec::GameType::Waves;
    out.waves = WavesRequest{.knight_id = menus.pages->choice.knight_id,
                             .target = {.name = set_up.name, .setup = rules, .byte = set_up.players}};
    menus.front.waves.reset();
  }
  menus.drawn = !menus.front.stack.empty();
  // The screen shown, logged when it or its headings and buttons change (the title once the kept session has
  // signed in), from the first frame whose tree is that screen's.
  const std::optional<FrontScreen> shown = menus.drawn ? top_screen(menus) : std::nullopt;
  std::string words = shown ? screen_words(menus.tree) : std::string();
  if ((shown != menus.logged || words != menus.logged_words) && shown == before) {
    menus.logged = shown;
    menus.logged_words = std::move(words);
    if (shown) ov_base::log(ov_base::LogLevel::Info, kLogTarget, "menu screen: {}: {}", screen_name(*shown), menus.logged_words);
  }
  return out;
}

std::optional<front_end::FrontScreen> top_screen(const Menus& menus) {
  if (menus.front.stack.empty()) return std::nullopt;
  return menus.front.stack.back().screen;
}

}  // namespace ov_app::play::menus

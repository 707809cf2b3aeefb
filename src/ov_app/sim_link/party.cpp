/*
 * Answers questions about the party's members and keeps the chat log. Lookups in the simulation go
 * from an id to its entity and on to the entity's components, and give none or null at the first
 * missing link. Pause and voice answers come from the `Party` record alone, and a chat line is
 * built first, then pushed into the log.
 */
#include "ov_app/sim_link/party.hpp"


#include "ov_rules/items.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_sim/lookups.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <utility>

namespace ov_app::party {

// The pointer leads into `members`, so it must not be kept across a change of that list, such as
// `empty_party`.
const PartyMember* Party::member(std::uint32_t id) const {
  const auto it = std::find_if(members.begin(), members.end(), [&](const PartyMember& m) { return m.sim_id == id; });
  return it == members.end() ? nullptr : &*it;
}

std::optional<std::string_view> member_title(const ov_ecs::World& sim, std::uint32_t id) {
  const std::optional<ov_ecs::EntityRef> entity = ov_sim::find_entity(sim, id);
  if (!entity) return std::nullopt;
  const auto* gear = entity->get<ov_sim::fighting::Gear>();
  const auto* curve = sim.get_resource<ov_sim::LevelCurve>();
  if (gear == nullptr || curve == nullptr) return std::nullopt;
  return ov_rules::progress::title_for(ov_rules::progress::skill_levels(curve->thresholds, gear->experience)).text;
}

const ov_sim::belongings::Knight* knight_of(const ov_ecs::EntityRef& entity) {
  return entity.get<ov_sim::belongings::Knight>();
}

bool same_owner(const ov_sim::belongings::Knight* knight, const std::optional<std::string>& owner) {
  if (knight == nullptr || !owner) return knight == nullptr && !owner;
  return knight->name == *owner;
}

const ov_sim::riding::Horse* horse_of(const ov_ecs::World& sim, ov_ecs::Entity entity) {
  // A stored entity may have died since, so it is checked before its component is read.
  if (!sim.contains(entity)) return nullptr;
  return sim.get<ov_sim::riding::Horse>(entity);
}

void empty_party(Party& party) {
  party.members.clear();
  party.chat_hidden.clear();
  party.voice.clear();
  party.pause.reset();
  party.number = 0;
  party.flag.reset();
  party.state = PartyState::Normal;
}

std::optional<std::string> member_item(const ov_ecs::World& sim, std::uint32_t id) {
  const std::optional<ov_ecs::EntityRef> entity = ov_sim::find_entity(sim, id);
  if (!entity) return std::nullopt;
  const auto* gear = entity->get<ov_sim::fighting::Gear>();
  if (gear == nullptr) return std::nullopt;
  for (const ov_rules::items::WornPlace place : {ov_rules::items::WornPlace::Trinket1, ov_rules::items::WornPlace::Trinket2}) {
    const ov_rules::items::ItemKind kind = gear->worn_at(place);
    if (kind != ov_rules::items::kNoItem) return std::string(ov_rules::items::item_def(kind).name);
  }
  return std::nullopt;
}

std::optional<std::string> host_pause_notice(const Party& party, std::uint32_t own_id) {
  if (!party.pause) return std::nullopt;
  const PauseState& pause = *party.pause;
  if (pause.rule == kHostPauses) {
    // With no member flagged as host, the search ends empty and everyone is refused.
    const auto host = std::ranges::find(party.members, std::uint8_t{1}, &PartyMember::is_host);
    if (host == party.members.end() || host->sim_id != own_id) return "only the host can pause.";
  } else if (pause.rule >= kNoPauses) {
    const bool others = std::ranges::any_of(party.members, [&](const PartyMember& m) { return m.sim_id != own_id; });
    return others ? "nobody can pause in this game." : "there are no pauses in this game.";
  }
  // The cooldown binds the host as well: passing the rule above does not skip it.
  if (pause.cooldown != 0) return fmt::format("the host resumed it. You can pause it again in {} s.", pause.cooldown);
  return std::nullopt;
}

float voice_gain(const Party& party, std::uint32_t speaker) {
  const auto setting = std::ranges::find(party.voice, speaker, &VoiceSetting::id);
  if (setting == party.voice.end()) return 1.0F;
  // Only the value 1 mutes; any other leaves the gain in force.
  return setting->muted == 1 ? 0.0F : setting->gain;
}

// The ends are byte offsets into `text`. Tag "Ring", name "Ada" and body "hi" give "Ring Ada  hi"
// with `tag_end` 5 and `name_end` 8.
ChatLine chat_line(std::optional<std::string_view> tag, std::string_view name, std::optional<std::uint32_t> name_colour,
                   std::string_view body) {
  ChatLine line;
  if (tag) {
    line.text = fmt::format("{} ", *tag);
    line.tag_end = line.text.size();
  }
  line.text += name;
  line.name_end = line.text.size();
  line.text += "  ";
  line.text += body;
  line.name_colour = name_colour.value_or(kChatNameColour);
  return line;
}

void push_chat_line(ChatLog& chat, ChatLine line) {
  // Room is made before the append: at 50 lines one goes, and the new line makes 50 again.
  if (chat.lines.size() > kChatLines - 1) chat.lines.pop_front();
  chat.lines.push_back(std::move(line));
  if (!chat.shown) return;
  // With content 100 and view 20 the end is at 80: offset 79 follows the new line, 78 stays. A
  // view not yet laid out follows too. The flag is only raised here, never cleared.
  if (!chat.scroll || chat.scroll->offset >= chat.scroll->content - chat.scroll->view - 1.0) chat.scroll_to_end = true;
}

}  // namespace ov_app::party

/*
 * Rebuilds the tag list in one pass over the views, then sorts the records in use. A view becomes
 * a tag only if it is a knight other than the player, its entity is found, it has not left the
 * fight, its anchor projects and it lies within reach. The entity gives the combat state and
 * revive progress; the party gives name, speaking and reconnecting. The state is settled before
 * the distance is tested, because it picks the reach.
 */
#include "ov_app/hud/tags.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/sorting.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::play::hud::tags {
namespace {

constexpr std::uint8_t kKnightKind = 0;
// Stands for a knight without a Combat record; it differs from kCombatGone, so such a knight is
// still tagged.
constexpr std::uint8_t kNoCombat = 255;
// The combat state of a knight that has left the fight (down for good): it gets no tag.
constexpr std::uint8_t kCombatGone = 12;

}  // namespace

void gather_tags(NameTags& tags, const TagInputs& inputs, const ov_app::party::Party& party,
                 const figures::FigureHeads* figures, const bubbles::ViewFrame& view) {
  tags.count = 0;
  for (const ov_sim::view::EntityView& v : inputs.views) {
    if (v.kind != kKnightKind || v.id == inputs.player) continue;
    const std::optional<ov_ecs::EntityRef> entity = ov_sim::find_entity(inputs.sim, v.id);
    if (!entity) continue;
    const auto* combat = entity->get<ov_sim::fighting::Combat>();
    const std::uint8_t combat_state = combat != nullptr ? combat->state : kNoCombat;
    if (combat_state == kCombatGone) continue;
    const ov_app::party::PartyMember* member = party.member(v.id);
    std::uint8_t state = kWell;
    // Reconnecting wins over down and fallen, so such a knight also gets the shorter reach below.
    if (member != nullptr && member->reconnecting) {
      state = kReconnecting;
    } else if (combat_state == ov_sim::fighting::kCombatDown) {
      state = kDown;
    } else if (combat_state == ov_sim::fighting::kCombatFallen) {
      state = kFallen;
    }
    const std::array<double, 3> head = figures::figure_head(figures, v.id).value_or(figures::view_head(v));
    const std::array<double, 3> anchor = {head[0], head[1] + kTagRaise, head[2]};
    const std::optional<bubbles::Projected> projected = bubbles::project_anchor(view, anchor);
    if (!projected) continue;
    const double d = bubbles::distance_between(view.camera, anchor);
    const double reach = state == kDown || state == kFallen ? kDownReach : kReach;
    // Written this way round so that a NaN distance is dropped too.
    if (!(d <= reach)) continue;
    const auto* mortal = entity->get<ov_sim::belongings::Mortal>();
    const double revive = mortal != nullptr ? ov_base::clamp(mortal->revive, 0.0, 1.0) : 0.0;
    if (tags.count > tags.list.size()) ov_base::fatal("more name tags in use than held");
    // Records past `count` are left from earlier frames and get reused, so every field of the
    // record must be set below.
    if (tags.count == tags.list.size()) tags.list.emplace_back();
    NameTag& tag = tags.list[tags.count++];
    tag.name.assign(member != nullptr ? std::string_view(member->name) : kDefaultName);
    const std::array<float, 2> at = bubbles::to_screen(view, *projected);
    tag.x = at[0];
    tag.y = at[1];
    tag.distance = d;
    tag.title = ov_app::party::member_title(inputs.sim, v.id);
    tag.id = v.id;
    tag.progress = static_cast<float>(std::isnan(revive) ? 0.0 : revive);
    // With a reach of 45 m, a tag at 41 m gets (45 - 41) * 0.125 = 0.5, and one at 45 m gets 0.
    const float seen = static_cast<float>(std::min((reach - d) * kFadePerMetre, 1.0));
    tag.visibility = state == kReconnecting ? seen * kReconnectingDim : seen;
    tag.speaking = member != nullptr && member->speaking ? 1 : 0;
    tag.state = state;
  }
  // Only the first `count` records are sorted; stale ones stay behind them. Equal distances keep
  // the order of the views.
  ov_base::stable_sort_small(tags.list.begin(), tags.list.begin() + static_cast<std::ptrdiff_t>(tags.count),
                             [](const NameTag& a, const NameTag& b) { return ov_base::total_cmp(a.distance, b.distance) > 0; });
}

}  // namespace ov_app::play::hud::tags

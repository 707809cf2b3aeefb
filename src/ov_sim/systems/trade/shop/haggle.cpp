// Haggling: the keeper's stance for the day, and the steps of one day's exchange between a player and a shop.
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/utf8.hpp"
#include "ov_rules/trade/trades.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <set>

namespace ov_sim::systems::trade::shop {

namespace shop_haggling {

namespace items = ov_rules::items;
namespace rules = ov_rules::trade::haggle;
using ov_rules::trade::trades::ShopKind;

// A keeper's spoken lines go out with this voice.
constexpr std::uint8_t kSpokenVoice = 3;
// The roll texts of the steps: "haggle" followed by the step's name.
constexpr std::array<std::string_view, 5> kStepTexts = {"hagglestart", "hagglelittle", "hagglehard", "haggletake",
                                                        "haggleleave"};
constexpr double kMostLimit = 0.25;
constexpr double kOpeningShare = 0.35;
// The least opening offer, given only when the limit is above 0.015.
constexpr double kLeastOpening = 0.01;
constexpr double kLeastOpeningLimit = 0.015;

// One reason of the stance and how strongly it counts.
struct Weighed {
  std::string text;
  double weight = 0.0;
};

// The keeper's realm record; a keeper past the realm's persons is a fault in the trade tables.
const ov_realm::RealmPerson& keeper_of(const sites::TradeTables& tables, const sites::TradeSite& site) {
  if (!tables.realm || site.keeper >= tables.realm->persons.size()) {
    ov_base::fatal("shop keeper {} past the realm's persons", site.keeper);
  }
  return tables.realm->persons[site.keeper];
}

// A keeper's line as a view that lives as long as the program: `PersonCall` carries views. The lines are the
// haggle table's with whole percentages filled in, a few hundred at most.
std::string_view kept_line(const std::string& line) {
  // guarded by `mutex`: shops of several worlds may speak at once.
  static std::mutex mutex;
  static std::set<std::string, std::less<>> kept;
  const std::lock_guard<std::mutex> lock(mutex);
  return *kept.insert(line).first;
}

void say(ShopContext& ctx, const sites::TradeSite& site, std::uint32_t player, const std::string& line) {
  events::send(ctx.events,
               events::PersonCall{.text = kept_line(line), .speaker = site.keeper, .body = player, .kind = kSpokenVoice});
}

// Whether a carried slot holds something this shop deals in (the item the keeper eyes).
bool eyes(const ShopKind& row, std::uint8_t trade_kind, const items::ItemStack& slot) {
  if (slot.state != items::StackState::Loose || !items::is_item_kind(slot.kind)) return false;
  const items::ItemDef& def = items::item_def(slot.kind);
  if (trade_kind == 1) return def.category == items::ItemCategory::Goods;  // the general store eyes goods only
  if (def.category == items::ItemCategory::Gold || def.category == items::ItemCategory::Sealed) return false;
  if (def.category == items::ItemCategory::Gear && def.tier == 0 && row.fence == 0) return false;
  if (row.buys_anything != 0 || row.buys_kinds.contains(slot.kind) || row.buys_categories.contains(def.category)) {
    return true;
  }
  return static_cast<std::uint8_t>(def.slot) < 5 && row.buys_slots.contains(def.slot);
}

// How full the shop's shelves are: what is on offer against the rolled count, at most 1; 0.5 with nothing rolled.
double fullness(const ShopStock& stock) {
  std::uint64_t rolled = 0;
  std::uint64_t on_offer = 0;
  for (const auto& [kind, count] : stock.full) {
    rolled += count;
    const auto sold = stock.sold.find(kind);
    const auto bought = stock.bought.find(kind);
    const std::uint32_t missing = sold == stock.sold.end() ? 0 : sold->second;
    on_offer += (count > missing ? count - missing : 0) + (bought == stock.bought.end() ? 0 : bought->second);
  }
  if (rolled == 0) return 0.5;
  return std::min(static_cast<double>(on_offer) / static_cast<double>(rolled), 1.0);
}

std::string lower_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

rules::HaggleState to_rules(const HaggleState& s) {
  return rules::HaggleState{.line = s.line,
                            .offer = s.offer,
                            .asked = s.asked,
                            .off = s.settled,
                            .limit = s.limit,
                            .asks = s.rounds,
                            .patience = s.patience,
                            .stage = static_cast<rules::HaggleStage>(s.state),
                            .situation = static_cast<rules::HaggleSituation>(s.last_line)};
}

void from_rules(HaggleState& s, rules::HaggleState&& r) {
  s.line = std::move(r.line);
  s.offer = r.offer;
  s.asked = r.asked;
  s.settled = r.off;
  s.limit = r.limit;
  s.rounds = r.asks;
  s.patience = r.patience;
  s.state = static_cast<std::uint8_t>(r.stage);
  s.last_line = static_cast<std::uint8_t>(r.situation);
}

// Applies a step of the running exchange with the rules' haggle.
void apply_step(HaggleState& state, HaggleStep step, double roll) {
  rules::HaggleState r = to_rules(state);
  // The steps and the rules' actions share their numbers; `start` is the rules' `None`, which changes nothing.
  rules::haggle_step(r, static_cast<rules::HaggleAction>(step), roll);
  from_rules(state, std::move(r));
}

// The answer to `start` on an exchange that is over for the day.
std::string closed_line(const HaggleState& state) {
  if (state.state == static_cast<std::uint8_t>(HaggleStanding::Settled)) {
    return fmt::format("We've settled already. {}% off it is.", ov_base::whole_percent(state.settled));
  }
  return "We are done haggling for today.";
}

// A fresh exchange: the day's stance, the opening offer and line, and for an ask the keeper's answer to it.
HaggleState open_exchange(ShopContext& ctx, std::uint32_t player, ov_ecs::Entity entity, std::uint8_t haggle_mood,
                          const sites::TradeSite& site, HaggleStep step, std::uint32_t keeper_number,
                          std::uint32_t tick, double roll) {
  std::span<const items::ItemStack> slots;
  if (auto item = ctx.players.get(entity)) slots = std::get<3>(*item).read().bag;
  const HaggleStance stance = haggle_stance(ctx.view, ctx.shops, player, slots, haggle_mood, site);
  HaggleState state{.reasons = stance.reasons,
                    .limit = stance.limit,
                    .patience = static_cast<std::int32_t>(stance.patience),
                    .state = static_cast<std::uint8_t>(stance.refuses ? HaggleStanding::Refused : HaggleStanding::Open)};
  if (!stance.refuses) state.offer = opening_offer(stance.limit);
  rules::HaggleState r = to_rules(state);
  rules::haggle_line(r, stance.refuses ? rules::HaggleSituation::NoHaggling : rules::HaggleSituation::Opening, roll);
  from_rules(state, std::move(r));
  if (!stance.refuses && (step == HaggleStep::Little || step == HaggleStep::Hard)) {
    const double second = text_roll(player, keeper_number, tick + 1, kStepTexts[static_cast<std::size_t>(step)]);
    apply_step(state, step, second);
  }
  return state;
}

}  // namespace shop_haggling

double text_roll(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::string_view text) {
  std::uint32_t h = ((a + 1u) * 0x9E3779B1u) ^ b;
  h *= 0x85EBCA6Bu;
  h ^= (c + 1u) * 0xC2B2AE35u;
  auto mix = [&h](std::uint32_t unit) { h = (h ^ unit) * 0x27D4EB2Fu; };
  while (!text.empty()) {
    // UTF-16 code units of the text; a byte that starts no valid sequence counts as U+FFFD.
    const std::optional<ov_base::DecodedChar> decoded = ov_base::decode_utf8_char(text);
    const char32_t cp = decoded ? decoded->code_point : U'\uFFFD';
    text.remove_prefix(decoded ? decoded->length : 1);
    if (cp >= 0x10000) {
      mix(0xD800u + ((static_cast<std::uint32_t>(cp) - 0x10000u) >> 10));
      mix(0xDC00u + ((static_cast<std::uint32_t>(cp) - 0x10000u) & 0x3FFu));
    } else {
      mix(static_cast<std::uint32_t>(cp));
    }
  }
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return static_cast<double>(h) / 4294967296.0;
}

double opening_offer(double limit) {
  using namespace shop_haggling;
  const double least = limit > kLeastOpeningLimit ? kLeastOpening : 0.0;
  return rules::whole_percent_round(ov_base::max_num(limit * kOpeningShare, least));
}

HaggleStance haggle_stance(const ShopView& view, const Shops& shops, std::uint32_t player,
                           std::span<const ov_rules::items::ItemStack> slots, std::uint8_t haggle_mood,
                           const sites::TradeSite& site) {
  using namespace shop_haggling;
  if (haggle_mood != 0) {
    return HaggleStance{.reasons = {"Wants no dealings with you beyond the price"}, .refuses = true};
  }
  const ov_realm::RealmPerson& keeper = keeper_of(view.tables, site);
  const ShopKind& row = ov_rules::trade::trades::shop_kind(site.kind);
  std::vector<Weighed> reasons;

  const double temper = keeper.value_b;
  const double m = (temper - 0.5) * 0.08;
  if (temper > 0.62) reasons.push_back({"Easy-going", m});
  if (temper < 0.35) reasons.push_back({"Close-fisted", -m});

  const double regard = view.people.standing_of(static_cast<std::int32_t>(site.place), player);
  const double n = ov_base::clamp(regard / 20.0, -0.06, 0.05);
  if (regard >= 4.0) reasons.push_back({"Thinks well of you", n});
  if (regard < 0.0) reasons.push_back({"Wary of you", -n});

  std::uint32_t dealt = 0;
  if (const auto it = shops.dealt.find({player, site.site_id}); it != shops.dealt.end()) dealt = it->second;
  const double k = std::min(static_cast<double>(dealt / 25) * 0.01, 0.06);
  if (k >= 0.02) {
    reasons.push_back({"You are good custom", k});
  } else {
    reasons.push_back({"Does not know you yet", 0.005});
  }
  double r = m + 0.05 + n + k;

  const double h = view.hour;
  if (row.closing - h >= 0.0 && row.closing - h < 1.5) {
    reasons.push_back({"Near closing: keen to sell", 0.04});
    r += 0.04;
  } else if (h - row.opening >= 0.0 && h - row.opening < 1.0) {
    reasons.push_back({"Just opened: in no hurry", 0.02});
    r -= 0.02;
  }

  const double full = fullness(stock_of_site(view, shops, site));
  if (full > 0.85) {
    reasons.push_back({"Shelves full: glad to shift it", 0.03});
    r += 0.03;
  } else if (full < 0.4) {
    reasons.push_back({"Running low: no need to bargain", 0.03});
    r -= 0.03;
  }

  for (const items::ItemStack& slot : slots) {
    if (!eyes(row, site.kind, slot)) continue;
    reasons.push_back({fmt::format("Eyes the {} you carry", lower_case(items::item_def(slot.kind).name)), 0.02});
    r += 0.02;
    break;
  }

  const double whim = text_roll(0, keeper.id, view.day, "whim");
  const double x = ov_base::clamp(r + (whim - 0.5) * 0.02, 0.0, kMostLimit);
  HaggleStance stance;
  stance.limit = rules::whole_percent_round(x);
  const int patience = 2 + (temper > 0.6 ? 1 : 0) + (regard >= 4.0 ? 1 : 0) - (regard < 0.0 ? 1 : 0);
  stance.patience = static_cast<std::uint32_t>(patience);
  std::ranges::stable_sort(reasons, [](const Weighed& a, const Weighed& b) { return a.weight > b.weight; });
  stance.reasons.reserve(reasons.size());
  for (Weighed& reason : reasons) stance.reasons.push_back(std::move(reason.text));
  return stance;
}

void haggle(ShopContext& ctx, std::uint32_t player, ov_ecs::Entity entity, std::uint8_t haggle_mood,
            const sites::TradeSite& site, HaggleStep step) {
  using namespace shop_haggling;
  const auto index = static_cast<std::size_t>(step);
  if (index >= kStepTexts.size()) return;  // not a step: a peer's bad byte does nothing
  const std::uint32_t keeper_number = keeper_of(ctx.view.tables, site).id;
  const auto tick = static_cast<std::uint32_t>(ctx.clock.ticks);
  const double roll = text_roll(player, keeper_number, tick, kStepTexts[index]);
  const std::pair<std::uint32_t, std::uint32_t> key{player, site.site_id};
  const auto found = ctx.shops.haggles.find(key);
  const bool fresh = found == ctx.shops.haggles.end() || found->second.day != ctx.view.day;

  if (!fresh) {
    HaggleState& state = found->second.state;
    if (state.state <= static_cast<std::uint8_t>(HaggleStanding::LastWord)) {
      apply_step(state, step, roll);
      say(ctx, site, player, state.line);
    } else if (step == HaggleStep::Start) {
      state.last_line = kRepeatLine;
      state.line = closed_line(state);
      say(ctx, site, player, state.line);
    }
    return;
  }
  if (step == HaggleStep::Take || step == HaggleStep::Leave) return;
  HaggleState state = open_exchange(ctx, player, entity, haggle_mood, site, step, keeper_number, tick, roll);
  say(ctx, site, player, state.line);
  ctx.shops.haggles.insert_or_assign(key, HaggleEntry{.day = ctx.view.day, .state = std::move(state)});
}

}  // namespace ov_sim::systems::trade::shop

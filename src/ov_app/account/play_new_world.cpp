/*
 * Applies one frame of events on the new-world form to its options, and sends the request that
 * creates the world. Controls write straight into `form.options`; once all have been applied, the
 * preset is worked out again from the resulting values, so the preset shown follows the rules and
 * not the last preset clicked. Creation spans frames: one sends the request with the rules
 * attached to its in-flight entry, and a later one takes the answer, then resets the form or shows
 * the error.
 */
#include "ov_app/account/play_new_world.hpp"

#include "ov_app/account/records.hpp"
#include "ov_sim/presets.hpp"
#include "ov_app/ui/input.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ov_app::account {
namespace {

namespace tree = ui::tree;
using ov_sim::WorldOptions;

// The six rules of each preset: enemyHealth, enemyDamage, bleedOut, reviveHealth, waveGrowth, density.
struct PresetSix {
  std::uint32_t enemy_health, enemy_damage, bleed_out, revive_health;
  // Held as plain numbers, cast to their enums by `apply_preset` and compared as numbers by
  // `recognise_preset`.
  std::uint8_t wave_growth, density;
};
// A row's position is its `Preset` value. No two rows may be equal in all six numbers, or the
// later one could never be recognised; the last two already share growth and density and differ
// only in the first four.
constexpr std::array<PresetSix, 4> kPresetSix = {{
    {75, 60, 25, 60, 0, 0},
    {100, 100, 15, 40, 1, 1},
    {130, 140, 12, 30, 2, 2},
    {175, 200, 10, 25, 2, 2},
}};

// The last event of `kind` on `key` this frame (choices and sliders: the last one counts).
const tree::UiEvent* last_form_event(const tree::UiTree& t, std::uint64_t key, tree::EventKind kind) {
  // Key 0 stands for no control, so it matches nothing.
  if (key == 0) return nullptr;
  const tree::UiEvent* found = nullptr;
  for (const tree::UiEvent& e : t.events) {
    if (e.key == key && e.kind == kind) found = &e;
  }
  return found;
}
// The first event (toggles and clicks: the first one counts).
const tree::UiEvent* first_form_event(const tree::UiTree& t, std::uint64_t key, tree::EventKind kind) {
  // Unlike the search above, this stops at the first match, so repeated events on one control in a
  // frame count once.
  if (key == 0) return nullptr;
  for (const tree::UiEvent& e : t.events) {
    if (e.key == key && e.kind == kind) return &e;
  }
  return nullptr;
}

// A slider's value as a whole percentage: rounded half away from zero, saturated to 0..2^32-1.
std::uint32_t whole_percent(float value) {
  const double rounded = std::round(static_cast<double>(value));
  // Written as a negated comparison so that NaN also gives 0, along with zero and negative values;
  // converting NaN to an integer would be undefined. For example, 49.5 gives 50 and -3 gives 0.
  if (!(rounded > 0)) return 0;
  // The conversion is also undefined for values beyond the target type, so large ones stop at the
  // maximum.
  if (rounded >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(rounded);
}

// The index is capped while still 64 bits wide, before the cast, so it cannot be cut down to an
// unrelated value. With `most` 2, index 7 gives 2. `most` must be the last valid value of `E`.
template <class E>
E capped_choice(std::uint64_t index, std::uint64_t most) {
  return static_cast<E>(std::min(index, most));
}

// Replaces every option except `funMode`, which is carried across, so resetting the rules does not
// undo that choice.
void set_form_defaults(WorldOptions& o, std::uint8_t preset) {
  const bool fun = o.funMode;
  o = ov_sim::presets::new_world_options();
  o.funMode = fun;
  apply_preset(o, preset);
}

}  // namespace

// Touches only the preset and its six rules, so weapons, weather, mana and the rest keep their
// values. A preset above 3 is taken as 3, which keeps the table index in range.
void apply_preset(WorldOptions& options, std::uint8_t preset) {
  const std::uint8_t p = std::min<std::uint8_t>(preset, 3);
  const PresetSix& r = kPresetSix[p];
  options.preset = static_cast<ov_sim::Preset>(p);
  options.enemyHealth = r.enemy_health;
  options.enemyDamage = r.enemy_damage;
  options.bleedOut = r.bleed_out;
  options.reviveHealth = r.revive_health;
  options.waveGrowth = static_cast<ov_sim::WaveGrowth>(r.wave_growth);
  options.density = static_cast<ov_rules::options::Density>(r.density);
}

// Looks only at the six preset rules: changing `manaRegen` does not make a world custom, but
// moving enemyHealth from 100 to 110 under preset 1 does, and moving it back restores preset 1.
ov_sim::Preset recognise_preset(const WorldOptions& o) {
  for (std::size_t p = 0; p < kPresetSix.size(); ++p) {
    const PresetSix& r = kPresetSix[p];
    if (o.enemyHealth == r.enemy_health && o.enemyDamage == r.enemy_damage && o.bleedOut == r.bleed_out &&
        o.reviveHealth == r.revive_health && static_cast<std::uint8_t>(o.waveGrowth) == r.wave_growth &&
        static_cast<std::uint8_t>(o.density) == r.density) {
      return static_cast<ov_sim::Preset>(p);
    }
  }
  return ov_sim::Preset::Custom;
}

NewWorldForm fresh_new_world_form() {
  NewWorldForm form;
  // Must precede the defaults, which keep whatever `funMode` holds.
  form.options.funMode = true;
  set_form_defaults(form.options, 1);
  return form;
}

void new_world_form(std::uint8_t& command, NewWorldForm& form, const tree::UiTree& t, const NewWorldIds& ids,
                    Account& account, NavRequest& nav, NavRequest::Action after_made, double now_ms) {
  using tree::EventKind;
  command = 0;
  WorldOptions& o = form.options;
  if (last_form_event(t, ids.name, EventKind::TextSubmitted)) {
    form.name = ui::field_text(t, ids.name);
    // The name is checked during editing only if a message is already showing, so the message
    // changes or goes as the name is corrected, but none appears before the first attempt to
    // create.
    if (form.name_message) form.name_message = check_world_name(form.name);
  }
  // Handled before the individual rules, so a slider moved in the same frame changes the new
  // preset rather than being overwritten by it.
  if (const auto* e = last_form_event(t, ids.preset, EventKind::ChoiceChanged)) {
    // Capped before narrowing: index 256 becomes 3, where narrowing first would make it 0.
    form.chosen_preset = static_cast<std::uint8_t>(std::min<std::uint64_t>(e->index, 3));
    apply_preset(o, form.chosen_preset);
  }
  if (const auto* e = last_form_event(t, ids.fun_mode, EventKind::ChoiceChanged)) o.funMode = e->index == 1;
  if (first_form_event(t, ids.details, EventKind::Activated)) form.details = !form.details;
  if (const auto* e = last_form_event(t, ids.section, EventKind::ChoiceChanged)) form.section = e->index;
  if (const auto* e = last_form_event(t, ids.enemy_health, EventKind::SliderChanged)) o.enemyHealth = whole_percent(e->value);
  if (const auto* e = last_form_event(t, ids.enemy_damage, EventKind::SliderChanged)) o.enemyDamage = whole_percent(e->value);
  if (const auto* e = last_form_event(t, ids.mana_regen, EventKind::SliderChanged)) o.manaRegen = whole_percent(e->value);
  if (const auto* e = last_form_event(t, ids.density, EventKind::ChoiceChanged)) {
    o.density = capped_choice<ov_rules::options::Density>(e->index, 2);
  }
  if (const auto* e = last_form_event(t, ids.comeback, EventKind::ChoiceChanged)) {
    o.comeback = capped_choice<ov_sim::Comeback>(e->index, 3);
  }
  if (const auto* e = last_form_event(t, ids.time_of_day, EventKind::ChoiceChanged)) {
    o.timeOfDay = capped_choice<ov_sim::TimeOfDay>(e->index, 2);
  }
  if (const auto* e = last_form_event(t, ids.day_length, EventKind::ChoiceChanged)) {
    o.dayLength = capped_choice<ov_rules::options::DayLength>(e->index, 2);
  }
  if (const auto* e = last_form_event(t, ids.weather, EventKind::ChoiceChanged)) {
    o.weather = capped_choice<ov_rules::weather::Climate>(e->index, 2);
  }
  // At least one weapon stays allowed: switching off the last one keeps it on.
  const std::array<std::pair<std::uint64_t, bool*>, 3> weapons = {{{ids.sword, &o.sword}, {ids.bow, &o.bow},
                                                                   {ids.magic, &o.magic}}};
  for (const auto& [key, flag] : weapons) {
    const auto* e = first_form_event(t, key, EventKind::Toggled);
    if (!e) continue;
    // Counts the other weapons from the flags as updated so far, so several toggles in one frame
    // still leave one on. With sword and bow on and both switched off, the sword goes off (1 other
    // on), then the bow finds 0 others and stays on.
    const int others_on = int{o.sword} + int{o.bow} + int{o.magic} - int{*flag};
    *flag = e->on || others_on == 0;
  }
  if (const auto* e = first_form_event(t, ids.health_regen, EventKind::Toggled)) o.healthRegen = e->on;
  if (const auto* e = first_form_event(t, ids.horses, EventKind::Toggled)) o.horses = e->on;
  // Comes after the other controls, so it wins over their changes this frame. It returns to the
  // preset last picked, even if the rules have since become custom.
  if (first_form_event(t, ids.defaults, EventKind::Activated)) set_form_defaults(o, form.chosen_preset);
  // Must follow all edits, since any of them may have left the preset or returned to it.
  o.preset = recognise_preset(o);

  // Leaves before creation and answers are handled; the edits made above stay in the form.
  if (first_form_event(t, ids.back, EventKind::Activated)) {
    nav = {NavRequest::Action::Back, 0};
    return;
  }
  const bool create = first_form_event(t, ids.create, EventKind::Activated) != nullptr ||
                      first_form_event(t, ids.name, EventKind::EnterInField) != nullptr;
  // One creation at a time: pressing Create or Enter again before the answer arrives sends
  // nothing.
  const bool busy = std::any_of(account.in_flight.begin(), account.in_flight.end(),
                                [](const InFlight& f) { return f.kind == RequestKind::CreateWorld; });
  if (create && !busy) {
    form.name_message = check_world_name(form.name);
    if (!form.name_message) {
      track(account, InFlightKind::ForWorld, RequestKind::CreateWorld,
            request_create_world(account.api, form.name, o));
      // Attaches the rules to the last in-flight entry, so it has to follow `track` directly, with
      // no other request added between them.
      account.in_flight.back().rules = o;
    }
  }
  // On success the form starts afresh and the caller's chosen action leads to the play page. On
  // failure the form keeps its entries, and the error appears where name problems do.
  if (auto answer = take_answer(account, RequestKind::CreateWorld)) {
    if (!answer->error) {
      form = fresh_new_world_form();
      nav = {after_made, kPlayPage};
    } else {
      form.name_message = api_error_message(*answer->error, RequestKind::CreateWorld, std::max(now_ms, 0.0)).text;
    }
  }
}

}  // namespace ov_app::account

/*
 * Turns the simulation's persons near the focus into posed figures for the renderer. Each frame it
 * blends the last two snapshots, keeps the nearest persons, and matches them by `realm_index` to
 * records that live in the play world between frames. Those records hold a crowd handle, a look
 * and a smoothed place. The crowd then computes the poses, and their palettes are pushed into the
 * figure frame cleared at the start.
 */
#include "ov_app/game/sync_figures.hpp"

#include "ov_app/figures_people.hpp"
#include "ov_app/game/frame_sync.hpp"
#include "ov_app/play/sim_host.hpp"
#include "ov_app/sync_scratch.hpp"
#include "ov_base/log.hpp"
#include "ov_render/figures.hpp"
#include "ov_render/figures_sheet.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::game {

namespace {

// Subtracts in double and narrows afterwards: near 1,000,000 a float steps by 0.0625, while the
// small difference keeps its detail.
float figure_relative(double world, double origin) { return static_cast<float>(world - origin); }

}  // namespace

const ov_anim::PeopleClips& people_clips() {
  // Built on the first call and never freed, so the reference stays valid until the process ends.
  static const ov_anim::PeopleClips& clips = *new ov_anim::PeopleClips(ov_anim::build_people_clips());
  return clips;
}

ov_render::figures::Columns figure_place(const ov_anim::Vec3& shown, float heading) {
  // The rows returned are the matrix's columns, with the place last. Heading 0 gives no turn; a
  // quarter turn (c = 0, s = 1) takes local +z to +x.
  const float c = std::cos(heading), s = std::sin(heading);
  return {ov_render::figures::Row{c, 0.0f, -s, 0.0f}, ov_render::figures::Row{0.0f, 1.0f, 0.0f, 0.0f},
          ov_render::figures::Row{s, 0.0f, c, 0.0f}, ov_render::figures::Row{shown.x, shown.y, shown.z, 1.0f}};
}

void sync_figures(ov_ecs::World& play_world, ov_render::Renderer& renderer) {
  // Last frame's figures go first, whatever this frame finds; a frame without resources never held any.
  if (renderer.figures.resources) ov_render::figures::clear_figures(renderer.figures.frame);
  const auto* host = play_world.get_resource<play::sim_host::SimHost>();
  const auto* origin_record = play_world.get_resource<ov_world::origin::RenderOrigin>();
  if (host == nullptr || origin_record == nullptr) return;
  const std::optional<ov_world::WorldPos> focus = sync_scratch::focus_position(play_world);
  if (!focus) return;
  if (play_world.get_resource<TownFigures>() == nullptr) play_world.insert_resource(TownFigures{});
  TownFigures& town = play_world.resource_mut<TownFigures>();

  // `near` stores indices into this blended list, so the list must stay as it is until the
  // matching loop is done.
  people::interpolate_person_views(host->previous.people, host->current.people, host->alpha, town.views);
  const std::vector<ov_sim::view::PersonView>& people = town.views;
  town.near.clear();
  for (std::size_t i = 0; i < people.size(); ++i) {
    // Distance is measured over the ground, ignoring height, and compared squared to avoid a root.
    const double dx = people[i].x - focus->x, dz = people[i].z - focus->z;
    const double d2 = dx * dx + dz * dz;
    if (d2 <= kFigureReach * kFigureReach) town.near.emplace_back(d2, static_cast<std::uint32_t>(i));
  }
  // With nobody near but figures left from earlier frames, the work goes on so that the removal
  // loop can drop them.
  if (town.near.empty() && town.people.empty()) return;
  // Pairs sort by squared distance, then by index, so the cut below drops the farthest and ties
  // fall the same way for the same list.
  std::sort(town.near.begin(), town.near.end());
  if (town.near.size() > kMostFigures) town.near.resize(kMostFigures);

  const auto now = std::chrono::steady_clock::now();
  // The first step is 0, and a long gap is capped: after a 2 s stall the figures advance by 0.1 s.
  const float dt = town.last ? std::clamp(std::chrono::duration<float>(now - *town.last).count(), 0.0f, 0.1f) : 0.0f;
  town.last = now;
  const std::array<double, 3> origin = origin_record->origin;
  // The crowd holds places relative to the origin, so they shift by old minus new before any new
  // place is given. For an origin x going from 0 to 64 that is −64, which takes 70 to 6.
  if (origin != town.origin) {
    town.crowd.shift_origin({figure_relative(town.origin[0], origin[0]), figure_relative(town.origin[1], origin[1]),
                             figure_relative(town.origin[2], origin[2])});
    town.origin = origin;
  }

  const ov_anim::PeopleClips& clips = people_clips();
  if (town.crowd.bodies.empty()) town.crowd.bodies.push_back(figures::mannequin_skin(clips.rig));
  ov_render::figures::Figures& drawn = ov_render::figures::renderer_figures(renderer);
  // The sheet goes up again when the figure frame is another object or no longer holds it,
  // otherwise it is reused.
  if (town.sheet_frame != &drawn.frame || !drawn.frame.sheets.contains(kMannequinSheet)) {
    ov_render::figures::upload_sheet(drawn, renderer.device, renderer.queue, kMannequinSheet,
                                     figures::mannequin_model(clips.rig), {});
    town.sheet_frame = &drawn.frame;
  }

  // Marks everyone unseen; the loop below marks those still near, and whoever stays unmarked is
  // removed after it.
  for (auto& [key, person] : town.people) person.seen = false;
  for (const auto& [d2, index] : town.near) {
    const ov_sim::view::PersonView& p = people[index];
    auto found = town.people.find(p.realm_index);
    if (found == town.people.end()) {
      const ov_anim::Vec3 at{figure_relative(p.x, origin[0]), figure_relative(p.y, origin[1]),
                             figure_relative(p.z, origin[2])};
      TownFigure figure;
      figure.handle = town.crowd.add(ov_anim::crowd::person_animator(clips.set, p.realm_index, ov_anim::people_measures()), 0,
                                     at, static_cast<float>(p.heading), at, std::nullopt, std::nullopt);
      figure.look = figures::person_look(p.realm_index);
      // A new figure starts at its person's own place and heading. `drawn` is in world
      // coordinates, so an origin move leaves it alone.
      figure.drawn = {p.x, p.z};
      figure.heading = p.heading;
      found = town.people.emplace(p.realm_index, std::move(figure)).first;
    }
    TownFigure& figure = found->second;
    figure.seen = true;
    // Only x and z and the heading are smoothed from the last drawn values; the height comes
    // straight from the blended view.
    figure.drawn = people::follow_position(figure.drawn, {p.x, p.z}, p.walk != 0.0, dt);
    figure.heading = people::turn_toward(figure.heading, p.heading, dt);
    ov_anim::crowd::CrowdMove move;
    move.position = {figure_relative(figure.drawn.x, origin[0]), figure_relative(p.y, origin[1]),
                     figure_relative(figure.drawn.z, origin[2])};
    move.heading = static_cast<float>(figure.heading);
    move.ground = move.position.y;
    town.crowd.set_move(figure.handle, move);
  }
  for (auto it = town.people.begin(); it != town.people.end();) {
    if (it->second.seen) {
      ++it;
      continue;
    }
    // The handle lives in the map entry, so the crowd lets go of it before the entry is erased.
    town.crowd.remove(it->second.handle);
    it = town.people.erase(it);
  }
  // Logs only when the number drawn changes, not on every frame.
  if (town.people.size() != town.logged) {
    ov_base::log(ov_base::LogLevel::Debug, "ov_app", "figures: {} townsfolk drawn of {} persons", town.people.size(),
                 people.size());
    town.logged = town.people.size();
  }
  if (town.people.empty()) return;

  const ov_anim::Vec3 viewer{figure_relative(focus->x, origin[0]), figure_relative(focus->y, origin[1]),
                             figure_relative(focus->z, origin[2])};
  // Planning needs this frame's moves, and the palettes are read only after the run; a figure
  // whose palette is empty is skipped.
  town.crowd.plan(viewer, dt);
  ov_anim::crowd::run(town.crowd, nullptr, clips.set);
  for (const auto& [key, person] : town.people) {
    const ov_anim::crowd::CrowdFigure& f = town.crowd.figure(person.handle);
    if (f.palette.empty()) continue;
    ov_render::figures::push_figure(drawn.frame, kMannequinSheet, 1, figure_place(f.shown, f.move.heading),
                                    f.palette, &person.look, key);
  }
}

}  // namespace ov_app::game

/*
 * Once a frame this code feeds the game's events, settings and listener to the sound state, then
 * presents that state with what the worlds currently hold. The sources are gathered afresh on each
 * call, and a resource that is absent leaves its field at the default. They hold plain pointers
 * and a lookup into the worlds, so they are meant for use within the frame and not for keeping.
 */
#include "ov_app/game/sound_frame.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/frame/time.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/water/falls.hpp"
#include "ov_app/present/interiors/interiors.hpp"
#include "ov_app/sound_files/step.hpp"
#include "ov_app/sound_files/places.hpp"
#include "ov_app/present/water/chunks.hpp"
#include "ov_sim/world_data.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/streaming.hpp"

namespace ov_app::sound {

SoundSources sources_of(ov_ecs::World& world, const play::sim_host::SimHost* host) {
  SoundSources s;
  if (const auto* t = world.get_resource<ov_world::sky::TimeOfDay>()) s.time_of_day = t->value;
  if (const auto* w = world.get_resource<ov_world::sky::Weather>()) s.weather = *w;
  if (const auto* a = world.get_resource<air::Air>()) s.snow_share = a->tail.snow_band;
  if (const auto* c = world.get_resource<game::Clock>()) s.clock = c->seconds;
  if (const auto* i = world.get_resource<interiors::Interiors>()) s.indoors = i->inside_room;
  if (const auto* r = world.get_resource<ov_world::regions::RegionMapSet>()) s.regions = r->map();
  // Places that have not finished loading are treated like absent ones, and so are the falls
  // below.
  if (const auto* p = world.get_resource<sound_places::SoundPlacesFiles>(); p != nullptr && p->loaded) {
    s.places = &p->places;
  }
  if (const auto* f = world.get_resource<falls::Falls>(); f != nullptr && f->loaded) s.falls = &f->falls();
  if (const auto* w = world.get_resource<water::WaterJobs>()) s.rivers = w->rivers->data<water::RiverList>();
  if (world.get_resource<ov_world::streaming::ChunkIndex>() != nullptr) {
    // The lookup captures the world by reference and fetches the index on each call, so it sees
    // chunks come and go but must not outlive the world.
    s.chunk = [&world](ov_world::ChunkCoord c) -> const ov_world::chunk_data::ChunkData* {
      const auto& index = world.resource<ov_world::streaming::ChunkIndex>();
      const auto found = index.chunks.find(c);
      // An index entry may name an entity that is gone; it then counts as no chunk, and get() is
      // not reached.
      if (found == index.chunks.end() || !world.contains(found->second)) return nullptr;
      const auto* content = world.get<ov_world::chunk_data::ChunkContent>(found->second);
      return content != nullptr && content->attachment != nullptr ? content->data().get() : nullptr;
    };
  }
  if (host != nullptr) {
    s.has_host = true;
    s.views = host->views;
    s.player = host->player;
    s.wildlife = host->current.wildlife;
    // The options and the realm come from the simulation's own world, not from the `world`
    // argument.
    if (const auto* o = host->sim.world.get_resource<ov_sim::WorldOptions>()) s.fun_mode = o->funMode;
    if (const auto* r = host->sim.world.get_resource<ov_sim::world_data::Realm>(); r != nullptr && *r) {
      s.realm = r->realm.get();
    }
  }
  return s;
}

void sound_frame(GameState& game, const play::sim_host::SimHost& host, std::array<double, 3> listener, double yaw,
                 double dt, bool muffled, bool pulse, double health) {
  sound_files::SoundState& state = game.sound;
  // The order matters: this frame's cues enter the state before step() advances it, and present()
  // comes last to work on the result.
  play_cues(state, host.player, std::span<const ov_sim::events::Event>(host.events), host.views);
  // Copied every frame, so a changed setting takes effect without a separate notice to the sound.
  state.voice_lines_on = game.live_settings.knight_voices;
  sound_files::StepInput in;
  in.dt = dt;
  in.listener = listener;
  in.yaw = yaw;
  in.muffled = muffled;
  in.pulse = pulse;
  in.health = health;
  sound_files::step(state, in);
  present(state, sources_of(game.play_world, &host), listener, dt);
}

}  // namespace ov_app::sound

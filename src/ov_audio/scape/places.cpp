/*
 * Each frame the three update functions rank what surrounds the listener, keep the winners in
 * persistent slots or channels, and turn those into emitter values and play commands. Their state
 * lives in `SoundscapeState::places`, except that the point sources draw from the ambience
 * generator. Emitters are written every frame even when idle, so a source that drops out gets
 * level 0. Most timed sounds are sent up to 0.3 s ahead with an absolute start, and the stored
 * timers carry on from there in the next frame. Creature calls, growls and howls carry no start
 * time and play at once.
 */
#include "ov_audio/scape/places.hpp"

#include "ov_audio/scape/order.hpp"
#include "ov_audio/scape/send.hpp"

#include <algorithm>
#include <cmath>

namespace ov_audio::scape::places {
namespace {

double horizontal(const Position& a, double x, double z) {
  const double dx = a[0] - x;
  const double dz = a[2] - z;
  return std::sqrt(dx * dx + dz * dz);
}
double spatial(const Position& a, const Position& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The base every emitter write starts from: level 0 and no `kPositional` flag. A caller that gives
// it a position must add the flag too.
emitters::EmitterValues quiet(std::uint32_t preset, float level_time) {
  emitters::EmitterValues v;
  v.preset = preset;
  v.level = 0.0f;
  v.level_time = level_time;
  v.tone_time = 0.1f;
  v.law = {2.0f, 60.0f, 1.3f, 0.0f};
  v.flags = emitters::kAmbienceBus | emitters::kWorld;
  return v;
}

distance::DistanceModel sized_law(double size) { return {static_cast<float>(0.5 * size + 6.0), 10000.0f, 1.15f, 2}; }
// The geometric mean of the two extents, with negatives counted as 0: extents 10 and 40 give size
// 20, hence a reference distance of 16 and a level of 0.46. The level reaches its 0.6 cap at size
// 30.
double size_of(const SizedSource& s) { return std::sqrt(std::max(s.a, 0.0) * std::max(s.b, 0.0)); }
float sized_level(double size) { return static_cast<float>(std::min(0.014 * size + 0.18, 0.6)); }

}  // namespace

// Freeing runs before assigning, yet a slot freed in this call cannot be taken in it, because its
// age is still 0. A position that finds no slot is simply left out and tried again on the next
// call.
void hold_slots(SlotSet& slots, std::span<const Position> positions, double now) {
  for (Slot& slot : slots) {
    if (slot.held == 0) continue;
    if (std::find(positions.begin(), positions.end(), slot.position) == positions.end()) {
      slot.held = 0;
      slot.freed_at = now;
    }
  }
  for (const Position& p : positions) {
    // Checked against the slots as already changed by this loop, so a position listed twice still
    // takes one slot.
    const bool held =
        std::any_of(slots.begin(), slots.end(), [&p](const Slot& s) { return s.held != 0 && s.position == p; });
    if (held) continue;
    for (Slot& slot : slots) {
      if (slot.held == 0 && now - slot.freed_at > 1.0) {
        slot.held = 1;
        slot.position = p;
        slot.since = now;
        break;
      }
    }
  }
}

void update_sources(SoundscapeState& s, const ListenerRecord& l, const SceneRecord& scene,
                    mixer_client::MixerClient& client) {
  PlacesState& st = s.places;
  const double now = l.now;

  // Sized sources, loudest first.
  std::array<order::Score<float>, 64> sized{};
  std::size_t kept = 0;
  for (std::size_t i = 0; i < scene.sized.size(); ++i) {
    const SizedSource& src = scene.sized[i];
    const double size = size_of(src);
    // Level times distance gain, so a large distant source can outrank a small near one.
    const float weight =
        sized_level(size) *
        distance::distance_gain(sized_law(size), static_cast<float>(spatial(src.position, l.position)));
    // The index is stored with the weight because sorting loses the scene order. Once 64 sources
    // are kept, later ones in the scene are ignored, whatever their weight.
    if (weight > 0.001f && kept < sized.size()) sized[kept++] = {weight, i};
  }
  order::sort_falls(std::span(sized.data(), kept));
  st.held_positions.clear();
  for (std::size_t i = 0; i < std::min<std::size_t>(kept, 4); ++i)
    st.held_positions.push_back(scene.sized[sized[i].index].position);
  hold_slots(st.sized, st.held_positions, now);
  for (std::size_t i = 0; i < 4; ++i) {
    const Slot& slot = st.sized[i];
    emitters::EmitterValues v = quiet(5, 0.2f);
    if (slot.held != 0) {
      // Slot order is not rank order, so the source is found again by its exact position. An
      // unheld slot skips this and keeps level 0.
      for (std::size_t k = 0; k < std::min<std::size_t>(kept, 4); ++k) {
        const SizedSource& src = scene.sized[sized[k].index];
        if (src.position != slot.position) continue;
        const double size = size_of(src);
        const distance::DistanceModel law = sized_law(size);
        v.level = sized_level(size);
        v.level_time = 0.4f;
        // The tone rises with the second extent: 40 gives 380 + 320 = 700.
        v.tone = static_cast<float>(380.0 + 8.0 * src.b);
        v.law = {law.reference, law.maximum, law.rolloff, 2.0f};
        v.position = src.position;
        v.flags |= emitters::kPositional;
        break;
      }
    }
    set_emitter(client, 16 + i, v);
  }

  // Point sources, nearest first.
  std::array<order::Score<float>, 64> near{};
  kept = 0;
  for (std::size_t i = 0; i < scene.points.size(); ++i) {
    const auto d = static_cast<float>(spatial(scene.points[i], l.position));
    // The cutoff equals the 60 maximum of the law used below.
    if (d < 60.0f && kept < near.size()) near[kept++] = {d, i};
  }
  order::sort_braziers(std::span(near.data(), kept));
  st.held_positions.clear();
  for (std::size_t i = 0; i < std::min<std::size_t>(kept, 4); ++i) {
    Position p = scene.points[near[i].index];
    // Raised before the slots are filled, so slot, emitter and crackle all share the raised
    // position.
    p[1] += 1.2;
    st.held_positions.push_back(p);
  }
  hold_slots(st.points, st.held_positions, now);
  for (std::size_t i = 0; i < 4; ++i) {
    Slot& slot = st.points[i];
    emitters::EmitterValues v = quiet(3, 0.3f);
    v.law = {1.5f, 60.0f, 1.3f, 0.0f};
    if (slot.held != 0) {
      v.level = 1.0f;
      v.position = slot.position;
      v.flags |= emitters::kPositional;
    }
    set_emitter(client, 20 + i, v);
    if (slot.held == 0) continue;
    // For point sources `since` doubles as the start of the next crackle. Taking the later of it
    // and `now` drops any backlog after a long frame.
    double t = std::max(slot.since, now);
    // Fills the next 0.3 s. Each step is at least 0.03 s, which limits the loop to about ten
    // sounds per slot and frame.
    while (t < now + 0.3) {
      Sound c;
      c.cue = 121;
      c.at = slot.position;
      c.start = t;
      c.law = {1.5f, 60.0f, 1.3f, 0};
      send(client, c);
      const float u1 = draw(s.ambience.rng);
      const float u2 = draw(s.ambience.rng);
      // The product of two draws averages 1/4, so gaps lean short: 0.105 s on average, always
      // below 0.33 s.
      t += 0.03 + 0.3 * static_cast<double>(u1 * u2);
    }
    // Without this the next frame would send the same stretch of time again.
    slot.since = t;
  }
}

// Data runs from candidates to `taken` to channels, and only then to emitters and events. A place
// keeps its channel across frames by id, and a channel that loses its place fades out before it
// can be reused.
void update_places(SoundscapeState& s, const ListenerRecord& l, const SceneRecord& scene,
                   mixer_client::MixerClient& client) {
  PlacesState& st = s.places;
  const double now = l.now;
  const double lx = l.position[0];
  const double lz = l.position[2];
  const float n = l.daylight;
  // The flag passed to the test is true for kind 3 only. With no test the gust is 0 and the
  // factors below fall to their floors.
  const auto gust = [&scene](const SoundPlace& p) {
    return scene.gust_test ? scene.gust_test(p.position[0], p.position[2], p.kind == 3) : 0.0;
  };

  // Candidates with their time and gust factors.
  st.candidates.clear();
  for (std::size_t index = 0; index < scene.places.size(); ++index) {
    const SoundPlace& place = scene.places[index];
    const double reach = place.kind == 4 ? 80.0 : 60.0;
    const double d = horizontal(place.position, lx, lz);
    // Written as a negation so that a NaN distance is rejected as well.
    if (!(d < reach)) continue;
    double f = 1.0;
    double b = 1.0;
    switch (place.kind) {
      case 0: {
        auto it = std::find_if(st.visited.begin(), st.visited.end(), [&](const auto& v) { return v.first == place.id; });
        // Uses the player's position, not the listener's. Staying within 6 m keeps renewing the
        // time, so the quiet period counts from the last frame spent near the place.
        if (horizontal(place.position, scene.player_x, scene.player_z) <= 6.0) {
          if (it == st.visited.end()) {
            st.visited.emplace_back(place.id, now);
            it = st.visited.end() - 1;
          } else {
            it->second = now;
          }
        }
        double visit = 1.0;
        if (it != st.visited.end()) {
          // Silent for 60 s after the visit, then back over 20 s: at 70 s `v` is 0.5 and `visit`
          // is 0.5. At 80 s the entry is no longer needed and is erased.
          const double v = (now - it->second - 60.0) / 20.0;
          if (v <= 0.0) {
            visit = 0.0;
          } else if (v >= 1.0) {
            st.visited.erase(it);
          } else {
            visit = smooth(static_cast<float>(v));
          }
        }
        // Full up to daylight 0.25, half at 0.475 and gone from 0.7.
        f = visit * (1.0 - window(n, 0.25f, 0.45f));
        break;
      }
      // Full up to daylight 0.05 and gone from 0.3.
      case 1: f = 1.0 - smooth(4.0f * (n - 0.05f)); break;
      // The daytime counterpart: nothing up to daylight 0.6, full from 0.9.
      case 2: f = window(n, 0.6f, 0.3f); break;
      // The gust only lowers the rank and never to zero: a gust of 0.2 gives 0.3 + 0.7 * 0.5 =
      // 0.65.
      case 3: b = 0.3 + 0.7 * std::clamp(gust(place) / 0.4, 0.0, 1.0); break;
      case 5: b = 0.3 + 0.7 * std::clamp(gust(place) / 0.3, 0.0, 1.0); break;
      case 6: b = 0.2 + 0.8 * std::clamp(2.0 * gust(place), 0.0, 1.0); break;
      default: break;
    }
    // The audibility of the place's copy with its factors set (the place order's value), from the one
    // distance already taken.
    const double weight = (1.0 - d / reach) * place.gain * f * b;
    // Distance and gust decide the rank but stay out of the target. At half the reach with gain 1,
    // `f` 1 and `b` 0.65 the weight is 0.325 while the target is 1.
    if (weight > 1e-4) st.candidates.push_back({static_cast<std::uint32_t>(index), weight, place.gain * f});
  }
  // Ranking: the sounding bonus, the score order, then the caps by kind.
  std::vector<order::Score<double>>& scores = st.scores;
  scores.clear();
  for (std::size_t i = 0; i < st.candidates.size(); ++i) {
    const std::uint64_t id = scene.places[st.candidates[i].index].id;
    const bool sounding = std::find(st.sounding.begin(), st.sounding.end(), id) != st.sounding.end();
    // `sounding` still holds last frame's ids here. A newcomer needs more than 1.25 times the
    // weight of a sounding place to overtake it, which stops near equals from swapping every
    // frame.
    scores.push_back({st.candidates[i].weight * (sounding ? 1.25 : 1.0), i});
  }
  order::sort_place_scores(scores);
  st.taken.clear();
  std::array<int, 7> per_kind{};
  for (const order::Score<double>& score : scores) {
    if (st.taken.size() >= 8) break;
    const PlacesState::Candidate& c = st.candidates[score.index];
    const std::uint8_t kind = scene.places[c.index].kind;
    const int cap = kind == 3 ? 3 : kind == 5 ? 1 : 2;
    // Kinds above 6 share the last counter, which keeps the index inside the array.
    int& count = per_kind[std::min<std::size_t>(kind, 6)];
    // Skips only this place, so lower ranked places of other kinds can still fill the eight.
    if (count >= cap) continue;
    ++count;
    st.taken.push_back(c);
  }

  // Channels.
  const auto dt = l.dt;
  for (PlaceChannel& ch : st.channels) {
    if (ch.active == 0) continue;
    ch.fresh = false;
    // Matched by id because a place's index in the scene may differ between frames. A place that
    // returns during its fade finds its channel still active and rises again without a restart.
    auto it = std::find_if(st.taken.begin(), st.taken.end(),
                           [&](const auto& c) { return scene.places[c.index].id == ch.id; });
    if (it != st.taken.end()) {
      ch.position = scene.places[it->index].position;
      ch.target = it->target;
      // What remains in `taken` after this loop is exactly the places that need a new channel.
      st.taken.erase(it);
    } else {
      ch.target = 0.0;
    }
    // Levels move by one unit per second, so a target of 0.8 is reached in 0.8 s. Clamping to the
    // target lands on it exactly, which the comparison with zero below relies on.
    if (ch.level < ch.target) {
      ch.level = std::min(ch.level + dt, ch.target);
    } else {
      ch.level = std::max(ch.level - dt, ch.target);
    }
    if (ch.target == 0.0 && ch.level == 0.0) ch.active = 0;
  }
  // At most eight: an insertion sort keeps equal weights in order and allocates nothing.
  for (std::size_t i = 1; i < st.taken.size(); ++i) {
    // Here the plain weight counts, without the bonus. The order matters when fading channels
    // leave too few free ones.
    for (std::size_t j = i; j > 0 && order::total_key(st.taken[j].weight) > order::total_key(st.taken[j - 1].weight);
         --j) {
      std::swap(st.taken[j], st.taken[j - 1]);
    }
  }
  for (const PlacesState::Candidate& c : st.taken) {
    const SoundPlace& place = scene.places[c.index];
    auto free =
        std::find_if(st.channels.begin(), st.channels.end(), [](const PlaceChannel& ch) { return ch.active == 0; });
    // The places left over are not remembered; they must be ranked again next frame.
    if (free == st.channels.end()) break;
    *free = PlaceChannel{};
    free->active = 1;
    free->id = place.id;
    free->position = place.position;
    free->gain = place.gain;
    // Starts silent and rises from the next frame on, so a new place fades in.
    free->level = 0.0;
    free->target = c.target;
    free->fresh = true;
    free->kind = place.kind;
  }
  st.sounding.clear();
  for (const PlaceChannel& ch : st.channels) {
    // Channels fading out are left off the list and so lose the ranking bonus.
    if (ch.active != 0 && ch.target > 0.0) st.sounding.push_back(ch.id);
  }

  std::uint32_t& rng = st.rng;
  const auto u = [&rng]() { return static_cast<double>(draw(rng)); };
  for (std::size_t index = 0; index < st.channels.size(); ++index) {
    PlaceChannel& ch = st.channels[index];
    // True only in the frame that opened the channel, so the timers are set up once.
    if (ch.fresh) {
      switch (ch.kind) {
        case 1:
          ch.timer = now + 1.0 + 5.0 * u();
          break;
        case 2:
          ch.timer = now + 2.0 + 12.0 * u();
          break;
        case 4:
          ch.timer = now;
          break;
        default:
          ch.timer = now + u();
          break;
      }
      if (ch.kind == 0) {
        for (std::size_t j = 0; j < 4; ++j) {
          // Each of the four voices keeps its own pitch, 0.75 to 1.3, for as long as the channel
          // holds this place.
          ch.voice_pitches[j] = static_cast<float>(0.75 + 0.55 * u());
          ch.voice_timers[j] = now + 3.0 * u();
        }
      }
    }
    emitters::EmitterValues v = quiet(18, 0.04f);
    // Only kind 4 has a continuous bed; for the others the emitter stays at 0. Gain 0.5 at level
    // 0.5 gives (0.3 + 0.4) * 0.5 = 0.35.
    v.level = ch.active != 0 && ch.kind == 4 ? static_cast<float>((0.6 * ch.gain + 0.4) * ch.level) : 0.0f;
    v.reverb_send = 0.05f;
    v.law = {3.0f, 80.0f, 1.0f, 1.0f};
    v.position = ch.position;
    v.flags |= emitters::kPositional;
    set_emitter(client, 24 + index, v);

    // Must come after the emitter write. A channel fading out sends no new events, but its bed
    // still needs the falling level.
    if (ch.active == 0 || ch.target < 0.01) continue;
    // A timer more than 1 s behind, as after a stall, restarts near `now` instead of working
    // through the missed events.
    if (now - 1.0 > ch.timer) ch.timer = now + 0.5 * u();
    for (double& t : ch.voice_timers) {
      if (now - 1.0 > t) t = now + u();
    }
    const double h = now + 0.3;
    const double start = std::max(ch.timer, now);
    Sound c;
    c.at = ch.position;
    c.gain = static_cast<float>(ch.level);
    c.start = start;
    const auto law = [](float reference) { return distance::DistanceModel{reference, 60.0f, 1.2f, 0}; };
    // A run of crackles at a rate that follows the place's gain: at most 64 events a frame, so a huge gain in
    // the sound file cannot stall the frame (a sane gain gives about 4).
    const auto run = [&](float reverb, distance::DistanceModel run_law) {
      const double rate = 10.0 * ch.gain + 4.0;
      double t = ch.timer;
      for (int sent = 0; t < h && sent < 64; ++sent) {
        // Events up to 50 ms late are still sent. Older ones are skipped, though time moves past
        // them.
        if (t >= now - 0.05) {
          Sound e = c;
          e.cue = 123;
          e.start = t;
          e.reverb = reverb;
          e.law = run_law;
          send(client, e);
          ++st.events;
        }
        // Exponential gaps with mean 1 / rate, so events fall irregularly. The draw is below 1,
        // which keeps the logarithm's argument above 0, and candidates need a positive gain, so
        // the rate stays above 4.
        t += -std::log(1.0 - u()) / rate;
      }
      ch.timer = t;
    };
    switch (ch.kind) {
      case 0: {
        const double ratio = std::min(ch.target / std::max(ch.gain, 0.01), 1.0);
        // The time factor sets how many voices sing: a ratio of 0.5 gives ceil(1.95) = 2, and 1
        // gives 4.
        const auto sounding = static_cast<std::size_t>(std::ceil(4.0 * ratio - 0.05));
        for (std::size_t j = 0; j < 4; ++j) {
          while (ch.voice_timers[j] < h) {
            if (j < sounding && ch.voice_timers[j] >= now - 0.05) {
              Sound e = c;
              e.cue = 140;
              e.start = ch.voice_timers[j];
              e.pitch = ch.voice_pitches[j];
              e.params[0] = 1.0f;
              e.reverb = 0.15f;
              e.law = law(4.0f);
              send(client, e);
              ++st.events;
            }
            // Silent voices advance too, or the loop would not end. Four in five gaps last 0.5 to
            // 2.1 s, the rest 3 to 9 s.
            ch.voice_timers[j] += u() >= 0.2 ? 0.5 + 1.6 * u() : 3.0 + 6.0 * u();
          }
        }
        break;
      }
      case 1:
      case 2:
        // Timed calls: kind 1 every 8 to 22 s, kind 2 every 15 to 60 s.
        if (h > ch.timer) {
          const bool first = ch.kind == 1;
          c.cue = first ? 103 : 104;
          c.reverb = first ? 0.45f : 0.4f;
          c.law = law(8.0f);
          send(client, c);
          ++st.events;
          // Counted from the sound's start rather than from `now`, so sending ahead does not
          // shorten the gap.
          ch.timer = start + (first ? 8.0 + 14.0 * u() : 15.0 + 45.0 * u());
        }
        break;
      case 3:
      case 6:
        if (h > ch.timer) {
          const double b = scene.gust_test ? scene.gust_test(ch.position[0], ch.position[2], ch.kind == 3) : 0.0;
          // A gust of 0.3 gives kind 3 a 12 % chance, while kind 6 stays silent up to 0.4.
          const double chance = ch.kind == 3 ? (b > 0.4    ? 0.55
                                                : b > 0.25 ? 0.12
                                                           : 0.006)
                                             : (b > 0.5   ? 0.2
                                                : b > 0.4 ? 0.05
                                                          : 0.0);
          if (u() < chance) {
            c.cue = ch.kind == 3 ? 105 : 108;
            c.reverb = ch.kind == 3 ? 0.3f : 0.15f;
            c.law = law(ch.kind == 3 ? 7.0f : 3.0f);
            if (ch.kind == 3) c.intensity = static_cast<float>(b / 0.8);
            send(client, c);
            ++st.events;
          }
          // Moves on whether or not a sound was sent: this is the time of the next trial.
          ch.timer = start + (ch.kind == 3 ? 3.0 + 4.0 * u() : 6.0 + 9.0 * u());
        }
        break;
      case 5:
        if (h > ch.timer) {
          const double b = scene.gust_test ? scene.gust_test(ch.position[0], ch.position[2], false) : 0.0;
          if (b > 0.2) {
            c.cue = 106;
            c.reverb = 0.25f;
            c.law = law(4.0f);
            send(client, c);
            ++st.events;
            // An occasional second sound 20 ms after the first, copying its position, gain, law
            // and reverb.
            if (b > 0.4 && u() < 0.06) {
              Sound e = c;
              e.cue = 107;
              e.start = start + 0.02;
              send(client, e);
              ++st.events;
            }
            // Stronger gusts shorten the gap: at 0.3 it is 1.19 s plus up to 0.3 s, and from 0.7
            // on 0.35 s plus the same.
            ch.timer = start + 1.4 - 1.05 * std::min(2.0 * (b - 0.2), 1.0) + 0.3 * u();
          } else {
            // Too little gust: look again in half a second.
            ch.timer = start + 0.5;
          }
        }
        break;
      case 4:
        run(0.05f, {3.0f, 80.0f, 1.0f, 1});
        break;
      default:
        run(0.15f, {4.0f, 60.0f, 1.2f, 0});
        break;
    }
  }
}

// Alert status and call timers persist by creature id, and both are dropped once the creature
// leaves the scene, so one that returns is alerted afresh.
void update_creatures(SoundscapeState& s, const ListenerRecord& l, const SceneRecord& scene,
                      mixer_client::MixerClient& client) {
  PlacesState& st = s.places;
  const double now = l.now;
  std::uint32_t& rng = st.creature_rng;
  const auto u = [&rng]() { return static_cast<double>(draw(rng)); };

  // Ids gone from the scene leave both lists.
  st.seen_ids.clear();
  for (const Creature& c : scene.creatures) st.seen_ids.push_back(c.id);
  const auto seen = [&st](std::uint32_t id) {
    return std::find(st.seen_ids.begin(), st.seen_ids.end(), id) != st.seen_ids.end();
  };
  std::erase_if(st.alerted, [&](std::uint32_t id) { return !seen(id); });
  std::erase_if(st.calls, [&](const auto& c) { return !seen(c.first); });

  // The creature record's last two bytes are the behaviour state, then the kind (5 wolf, 6 bear): wolves and
  // bears count; states 3 and 4 alert them, state 2 when the view's value passes 4 (and calms below 2).
  const Creature* growler = nullptr;
  for (const Creature& c : scene.creatures) {
    if (c.kind < 5) continue;
    // Between 2 and 4 the status stays as it was, which prevents flicker. States other than 2
    // never calm a creature.
    const bool alerted = c.state == 3 || c.state == 4 || (c.state == 2 && c.level > 4.0);
    auto listed = std::find(st.alerted.begin(), st.alerted.end(), c.id);
    if (alerted && listed == st.alerted.end()) {
      st.alerted.push_back(c.id);
      if (growler == nullptr && c.kind == 5) growler = &c;
      // `push_back` may move the storage, so the iterator is taken anew.
      listed = st.alerted.end() - 1;
    } else if (listed != st.alerted.end() && c.state == 2 && c.level < 2.0) {
      st.alerted.erase(listed);
      listed = st.alerted.end();
    }
    if (listed == st.alerted.end()) continue;
    if (!(horizontal(c.position, l.position[0], l.position[2]) < 28.0)) continue;
    auto call = std::find_if(st.calls.begin(), st.calls.end(), [&c](const auto& k) { return k.first == c.id; });
    if (call == st.calls.end()) {
      // The first call waits 0.5 to 3.5 s, so a group alerted together does not call in unison.
      st.calls.emplace_back(c.id, now + 0.5 + 3.0 * u());
      continue;
    }
    if (now < call->second) continue;
    Sound s_call;
    s_call.law = kUsualLaw;
    s_call.world = 0;
    s_call.bus = 0;
    if (c.kind == 5) {
      s_call.cue = 95;
      s_call.at = Position{c.position[0], c.position[1] + 0.6, c.position[2]};
      call->second = now + 2.5 + 4.0 * u();
    } else {
      s_call.cue = 101;
      s_call.at = Position{c.position[0], c.position[1] + 1.1, c.position[2]};
      s_call.gain = 1.2f;
      call->second = now + 4.0 + 4.0 * u();
    }
    send(client, s_call);
    ++st.events;
  }
  // `growler` is set only in the frame a wolf becomes alerted, so a growl that falls within the 25
  // s is dropped, not postponed.
  if (growler != nullptr && now - st.last_growl > 25.0) {
    Sound g;
    g.cue = 94;
    g.at = Position{growler->position[0], growler->position[1] + 0.7, growler->position[2]};
    g.law = {40.0f, 1400.0f, 1.0f, 0};
    g.gain = 0.9f;
    g.reverb = 0.4f;
    g.world = 0;
    send(client, g);
    st.last_growl = now;
  }

  if (!st.howls_started) {
    st.next_howl = now + 20.0 + 20.0 * u();
    st.howls_started = true;
  }
  if (!scene.far_points.empty() && l.daylight <= 0.35f && now >= st.next_howl) {
    // Rescheduled before looking for points, so a try with none in range also waits 25 to 70 s.
    st.next_howl = now + 25.0 + 45.0 * u();
    std::size_t count = 0;
    for (const Position& p : scene.far_points) count += horizontal(p, l.position[0], l.position[2]) < 1300.0 ? 1 : 0;
    if (count > 0) {
      // Picks evenly among the points in range: with 3 points a draw of 0.7 gives index 2.
      const std::size_t k = std::min(static_cast<std::size_t>(static_cast<double>(count) * u()), count - 1);
      std::size_t i = 0;
      for (const Position& p : scene.far_points) {
        // Must be the same test as in the count, or `k` could point past the last match.
        if (!(horizontal(p, l.position[0], l.position[2]) < 1300.0)) continue;
        if (i++ != k) continue;
        const double u1 = u();
        const double u2 = u();
        Sound h;
        // Shifts the howl up to 30 m each way on both horizontal axes, at a fixed height of 30.
        h.at = Position{p[0] + 60.0 * (u1 - 0.5), 30.0, p[2] + 60.0 * (u2 - 0.5)};
        h.law = {40.0f, 1400.0f, 1.0f, 0};
        h.reverb = 0.6f;
        h.cue = u() >= 0.45 ? 93 : 94;
        send(client, h);
        break;
      }
    }
  }
}

}  // namespace ov_audio::scape::places

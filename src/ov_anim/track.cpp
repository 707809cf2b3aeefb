/*
 * Plays clips on a track with crossfades and computes ladder placements. A request enters through
 * choose, which queues it behind an outro or hands a clip to play, directly for an intro and
 * through pick for a variant. update then advances the clip time, collects cues, calls pick or
 * choose when a clip runs out, and blends the sampled pose, weights, window and vector. play saves
 * the outgoing state in the previous_ fields and from_pose before it replaces playing, and
 * progress and previous_plays tell update how to read them.
 */
#include "ov_anim/track.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"

#include <algorithm>
#include <cmath>

namespace ov_anim::track {

namespace {

const Activity& activity_at(const ActivitySet& set, std::uint16_t a) {
  if (a >= set.activities.size()) ov_base::fatal("activity {} outside the set", a);
  return set.activities[a];
}

const Clip& clip_at(const std::vector<Clip>& clips, std::uint16_t c) {
  if (c >= clips.size()) ov_base::fatal("clip {} outside the set", c);
  return clips[c];
}

// A looping clip is tested at time 0, so its value stays constant through the cycle; a one-shot
// clip is tested at its running time, with both window ends included.
float window_of(const Clip& clip, float time) {
  if (clip.window_off != 0) return 0.0f;
  const float w = clip.looping != 0 ? 0.0f : time;
  return w >= clip.window.from && w <= clip.window.to ? 1.0f : 0.0f;
}

// Entries of to beyond the clip's list keep their old values, so a caller that needs zeros there
// must clear them first, as play does.
void copy_weights(std::vector<float>& to, const Clip& clip) {
  std::copy_n(clip.weights.begin(), std::min(to.size(), clip.weights.size()), to.begin());
}

}  // namespace

// The unsigned products wrap modulo 2^32. The result fits a double exactly and stays below 1,
// while narrowing it to float can round the largest values up to 1.
double draw(std::uint32_t seed, std::uint32_t counter, std::uint32_t constant) {
  const std::uint32_t s = seed * 0x9E3779B1u;
  const std::uint32_t k = counter * 0x17AF29ACu;
  std::uint32_t x = s ^ (k + constant);
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  return static_cast<double>(x) * 0x1p-32;
}

Track Track::make(std::size_t n, std::uint32_t seed, std::uint8_t prefers_alternative) {
  Track t;
  t.pose = Pose::identity(n);
  t.from_pose = Pose::identity(n);
  t.previous_pose = Pose::identity(n);
  t.weights.assign(n, 0.0f);
  t.previous_weights.assign(n, 0.0f);
  t.events.reserve(4);
  t.seed = seed;
  t.prefers_alternative = prefers_alternative;
  return t;
}

void Track::choose(const ActivitySet& set, std::uint16_t a, bool use_blend, float blend) {
  const Activity& wanted = activity_at(set, a);
  // A repeated request passes during the activity's own outro: it skips the block below, drops the
  // queued activity and restarts this one.
  if (activity == a && stage != 2 && wanted.hold == 0) return;
  if (activity && *activity != a) {
    const Activity& current = activity_at(set, *activity);
    if (stage == 2) {
      pending = a;
      return;
    }
    // Once finished is set, as for a held activity that reached its end, the change happens
    // without the outro.
    if (current.outro && finished == 0) {
      pending = a;
      stage = 2;
      play(set.clips, *current.outro, 1.0f, 1, current.blend);
      return;
    }
  }
  pending.reset();
  activity = a;
  finished = 0;
  // The index belongs to the old activity's variants; if kept, it could bar a variant of the new
  // one.
  last_pick.reset();
  const float b = use_blend ? blend : wanted.blend;
  if (wanted.intro) {
    stage = 0;
    play(set.clips, *wanted.intro, 1.0f, 1, b);
  } else {
    stage = 1;
    pick(set, b);
  }
}

void Track::play(const std::vector<Clip>& clips, std::uint16_t c, float speed, std::uint32_t repeats, float blend) {
  const Clip& next = clip_at(clips, c);
  if (playing) {
    // With no fade running, the old clip can play on beneath the new one. In the middle of a fade
    // there are already two sources, so their blended result is frozen in from_pose as the single
    // source.
    if (progress >= 1.0f) {
      const Clip& old = clip_at(clips, playing->clip);
      previous = playing;
      previous_plays = 1;
      previous_weights.assign(weights.size(), 0.0f);
      copy_weights(previous_weights, old);
      previous_window_value = old.window_off != 0 ? 0.0f : 1.0f;
      previous_vector = old.vector;
      previous_vector_weight = old.vector ? 1.0f : 0.0f;
    } else {
      from_pose = pose;
      previous_weights = weights;
      previous_window_value = window_value;
      previous_vector = vector;
      previous_vector_weight = vector_weight;
      previous_plays = 0;
    }
    progress = 0.0f;
    // The lower bound keeps dt / blend_time in update finite for a blend of 0.
    blend_time = blend > 0.001f ? blend : 0.001f;
  } else {
    progress = 1.0f;
  }
  // The end is in clip seconds, so speed does not enter it: 2 repeats of a 1.5 s clip end at 3.0.
  playing = Playing{c, 0.0f, speed, static_cast<float>(repeats) * next.duration};
}

void Track::pick(const ActivitySet& set, float blend) {
  if (!activity) ov_base::fatal("activity");
  const Activity& a = activity_at(set, *activity);
  if (a.variants.empty()) ov_base::fatal("activity {} has no variants", a.name);
  const std::uint32_t counter = pick_counter++;
  const auto candidate = [&](std::size_t i) {
    return !(last_pick && *last_pick == i && a.variants[i].repeatable == 0 && a.variants.size() > 1);
  };
  std::size_t chosen = 0;
  if (a.variants.size() == 1) {
    chosen = 0;
  } else {
    float total = 0.0f;
    for (std::size_t i = 0; i < a.variants.size(); ++i) {
      if (candidate(i)) total += a.variants[i].weight;
    }
    // Walks the cumulative weights. With weights 1 and 3 and a draw of 0.5 the target is 2, then 1
    // after variant 0 and -2 after variant 1, which is chosen.
    float target = total * static_cast<float>(draw(seed, counter, kDrawVariant));
    for (std::size_t i = 0; i < a.variants.size(); ++i) {
      if (!candidate(i)) continue;
      chosen = i;
      // No weight at all picks the last candidate.
      if (total <= 0.0f) continue;
      target -= a.variants[i].weight;
      if (target <= 0.0f) break;
    }
  }
  last_pick = chosen;
  const ActivityVariant& v = a.variants[chosen];
  std::uint16_t clip = v.clip;
  if (v.alternative) {
    const double limit = prefers_alternative != 0 ? 0.85 : 0.4;
    if (draw(seed, counter, kDrawAlternative) < limit) clip = *v.alternative;
  }
  // The range includes both ends and needs first <= second, since the subtraction is unsigned. For
  // 2 to 4 the span is 3, and a draw of 0.9 gives 2 + floor(2.7) = 4.
  const std::uint32_t span = v.repeats.second - v.repeats.first + 1;
  const auto repeats = v.repeats.first + static_cast<std::uint32_t>(
                                             std::floor(static_cast<double>(span) * draw(seed, counter, kDrawRepeats)));
  const float speed =
      v.speed.first + (v.speed.second - v.speed.first) * static_cast<float>(draw(seed, counter, kDrawSpeed));
  play(set.clips, clip, speed, repeats, blend);
}

void Track::update(const ActivitySet& set, float dt, float rate, bool sync, float phase) {
  events.clear();
  if (!playing || !activity) return;
  const Activity& a = activity_at(set, *activity);
  {
    const Clip& clip = clip_at(set.clips, playing->clip);
    const float t0 = playing->time;
    const float advance = playing->speed * dt * rate;
    playing->time += advance;
    if (sync && clip.looping != 0 && stage == 1 && progress >= 1.0f) {
      playing->time = (phase - std::floor(phase)) * clip.duration;
    }
    if (clip.duration > 0.0f) {
      // The span from c to c + advance excludes its end, so a cue on a frame boundary counts once.
      // The second test covers the wrap: in a 1 s clip at 0.95 with an advance of 0.1, a cue at 0
      // is tested as 1.0 and found.
      const float c = std::fmod(t0, clip.duration);
      for (const ClipEvent& e : clip.events) {
        const bool here = c <= e.time && e.time < c + advance;
        const bool wrapped = c <= e.time + clip.duration && e.time + clip.duration < c + advance;
        if (here || wrapped) events.push_back(e.name);
      }
    }
    // The clip time that passes during one blend, so the next clip fades in while this one still
    // runs: rate 1.5, blend 0.2 and speed 1 give 0.3.
    const float lead = stage == 1 && a.hold == 0 ? rate * a.blend * playing->speed : 0.0f;
    if (playing->time >= playing->end - lead) {
      if (stage == 0) {
        stage = 1;
        pick(set, a.blend);
      } else if (stage == 1 && a.hold == 0) {
        if (a.variants.size() > 1 || clip.looping == 0) {
          pick(set, a.blend);
        } else if (playing->time >= playing->end) {
          // The restart carries the time past the end, so that a cue at 0 is not reported a second time.
          const float over = playing->time - playing->end;
          pick(set, 0.0f);
          // Cancels the fade that play has just set up, since the clip follows itself.
          progress = 1.0f;
          playing->time = over;
        }
      } else if (stage == 1) {
        if (playing->time >= playing->end) finished = 1;
      } else if (playing->time >= playing->end) {
        stage = 1;
        finished = 1;
        // Copied out before the reset. With activity empty, choose starts the queued activity
        // directly.
        const std::optional<std::uint16_t> next = pending;
        pending.reset();
        if (next) {
          activity.reset();
          choose(set, *next, false, 0.0f);
        }
      }
    }
  }
  if (!playing) return;
  // Looked up afresh, since the block above may have switched clips.
  const Clip& clip = clip_at(set.clips, playing->clip);
  clip.sample(playing->time, pose);
  window_value = window_of(clip, playing->time);
  vector = clip.vector;
  vector_weight = clip.vector ? 1.0f : 0.0f;
  if (progress < 1.0f) {
    progress = std::min(progress + dt / blend_time, 1.0f);
    const float d = smoothstep01(progress);
    const Pose* source = &from_pose;
    if (previous_plays != 0 && previous) {
      const Clip& old = clip_at(set.clips, previous->clip);
      previous->time += dt * rate * previous->speed;
      old.sample(previous->time, previous_pose);
      source = &previous_pose;
    }
    const std::size_t n = pose.rotations.size();
    if (d <= 0.0f) {
      for (std::size_t b = 0; b < n; ++b) {
        pose.rotations[b] = source->rotations[b];
        pose.offsets[b] = source->offsets[b];
        pose.scales[b] = source->scales[b];
      }
    } else if (d < 1.0f) {
      for (std::size_t b = 0; b < n; ++b) {
        pose.rotations[b] = nlerp_shortest(source->rotations[b], pose.rotations[b], d);
        pose.offsets[b] = lerp(source->offsets[b], pose.offsets[b], d);
        pose.scales[b] = source->scales[b] + (pose.scales[b] - source->scales[b]) * d;
      }
    }
    for (std::size_t b = 0; b < weights.size(); ++b) {
      const float w = b < clip.weights.size() ? clip.weights[b] : 0.0f;
      weights[b] = previous_weights[b] + (w - previous_weights[b]) * d;
    }
    window_value = previous_window_value + (window_value - previous_window_value) * d;
    if (clip.vector) {
      vector_weight = (1.0f - d) * previous_vector_weight + d;
      if (previous_vector && !(*previous_vector == *clip.vector)) vector = lerp(*previous_vector, *clip.vector, d);
    } else {
      // Without a new vector the old one is held while its weight fades early: the ramp reaches 0
      // at a progress of about 0.59.
      const float s = std::clamp(1.0f - 1.7f * progress, 0.0f, 1.0f);
      vector_weight = previous_vector_weight * smoothstep01(s);
      vector = previous_vector;
    }
    if (progress >= 1.0f) previous.reset();
  } else {
    copy_weights(weights, clip);
  }
}

}  // namespace ov_anim::track

namespace ov_anim {

RungCycle step_cycle(float position, float length, float offset, float reach) {
  RungCycle out;
  if (!std::isfinite(position) || !std::isfinite(length) || !std::isfinite(offset) || !std::isfinite(reach) ||
      !(length > 0.0f)) {
    return out;
  }
  // Fits a whole number of steps to the ladder, at least one: 3 m rounds 9.375 to 9 steps of 0.333
  // m.
  const float step = length / std::max(std::round(length / 0.32f), 1.0f);
  const float rungs = std::floor(length / step + 0.5f);
  const float m = std::max(std::floor(reach / step + 0.5f), 2.0f);
  const float x = (position + offset) / step;
  const auto limb = [&](float base, float f) {
    float move = 1.0f;
    float lift = 0.0f;
    // A limb travels in the first 40% of its cycle and then rests. With 0.32 m steps and position
    // 0.768, x is 2.4, f1 is 0.2 and u is 0.5: halfway from rung 0 to rung 2, at full lift.
    if (f < 0.4f) {
      const float u = f / 0.4f;
      move = smoothstep01(u);
      lift = sin_f32(static_cast<float>(ov_base::kPi) * u);
    }
    // Clamping keeps both ends of the move on the ladder; where they coincide the limb does not
    // travel, so its lift is dropped.
    const float a = std::clamp(base - 2.0f, 0.0f, rungs);
    const float b = std::clamp(base, 0.0f, rungs);
    return std::pair<float, float>{(a + (b - a) * move) * step, a != b ? lift : 0.0f};
  };
  // A cycle spans two rungs. The second foot runs one rung behind the first, so before clamping
  // one lands on even rungs and the other on odd ones.
  const float h1 = x / 2.0f;
  const float k1 = std::floor(h1);
  const float base1 = 2.0f * k1;
  const float f1 = h1 - k1;
  const float h2 = (x - 1.0f) / 2.0f;
  const float k2 = std::floor(h2);
  const float base2 = 2.0f * k2 + 1.0f;
  const float f2 = h2 - k2;
  out.limbs = {limb(base1, f1), limb(base2, f2), limb(base2 + m, f2), limb(base1 + m, f1)};
  return out;
}

}  // namespace ov_anim

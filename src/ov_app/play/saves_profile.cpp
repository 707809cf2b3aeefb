/*
 * Reads and writes the line-based text of a player's profile, and keeps the played knight's looks
 * in step between the profile and the running simulation. Reading splits the text into lines and
 * gives the part after each key to a small reader, which skips a malformed line and leaves the
 * profile as it was. Writing puts the lines in an order those readers can take back. `poll` moves
 * finished storage answers into the shared `Saves`, and `save_looks` runs it just before writing,
 * so that a start-up read that has finished is taken first.
 */
#include "ov_app/play/saves_profile.hpp"

#include "ov_app/play/saves.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/barber_events.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ov_app::play::saves {
namespace {

using ov_rules::looks::Looks;

void warn(std::string_view text) { ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "{}", text); }

// The text before the first space and the text after it; none without a space.
std::optional<std::pair<std::string_view, std::string_view>> split_space(std::string_view text) {
  // Only the first space splits, so later spaces stay in the second part: "1 Sir A" gives "1" and
  // "Sir A". A leading space gives an empty first part.
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, space), text.substr(space + 1)};
}

// The id's decimal text is the only input, so the same id has to draw the same looks every time:
// `profile_text` leaves out looks that can be drawn again.
Looks drawn_looks(std::uint32_t id) { return ov_rules::looks::looks_from_text(fmt::format("{}", id)); }

void read_knight(Profile& profile, std::string_view rest) {
  // The limit counts knights already stored, so rejected lines use up no place and lines past the
  // fifth stored knight are ignored.
  if (profile.knights.size() >= kMostKnights) return;
  const auto parts = split_space(rest);
  if (!parts) return;
  const auto id = ov_base::parse_int<std::uint32_t>(parts->first);
  const std::string_view name = ov_base::trim(parts->second);
  // An id that doesn't parse or a name of nothing but spaces drops the line without a warning.
  // Duplicate ids are not checked.
  if (!id || name.empty()) return;
  profile.knights.push_back(new_knight(*id, name));
}

void read_looks(Profile& profile, std::string_view rest) {
  const auto parts = split_space(rest);
  if (!parts) return;
  const auto id = ov_base::parse_int<std::uint32_t>(parts->first);
  if (!id) return;
  // The knight must already have been read, and among duplicate ids the first one gets the looks.
  // No match drops the line quietly.
  const auto knight = std::find_if(profile.knights.begin(), profile.knights.end(),
                                   [&](const SavedKnight& k) { return k.id == *id; });
  if (knight == profile.knights.end()) return;
  std::string_view after = parts->second;
  // With no second space `end` is npos, so `substr` takes the whole rest as the code and `word`
  // stays empty, which reads as not chosen.
  const std::size_t end = after.find(' ');
  const std::string_view code = ov_base::trim(after.substr(0, end));
  std::string_view word;
  if (end != std::string_view::npos) {
    const std::string_view tail = after.substr(end + 1);
    // Only the first word after the code counts: "chosen more" still gives "chosen".
    word = ov_base::trim(tail.substr(0, tail.find(' ')));
  }
  const std::optional<Looks> looks = ov_rules::looks::parse_looks_code(code);
  // The knight keeps the looks and the flag `new_knight` gave it; both are assigned only after the
  // code has parsed.
  if (!looks) {
    warn(fmt::format("knight {}'s looks don't read: drawn from its id", *id));
    return;
  }
  knight->looks = *looks;
  knight->chosen = word == "chosen";
}

void read_world(Profile& profile, std::string_view rest) {
  if (profile.worlds.size() >= kMostWorlds) return;
  // Two splits leave the name whole: "2 x The Marches" gives id "2", options "x" and name "The
  // Marches". The options text therefore can't hold a space.
  const auto first = split_space(rest);
  if (!first) return;
  const auto second = split_space(first->second);
  if (!second) return;
  const auto id = ov_base::parse_int<std::uint32_t>(first->first);
  const std::string_view name = ov_base::trim(second->second);
  // Checked before the options are parsed, so a rejected line can't cause a warning about its
  // options.
  if (!id || name.empty()) return;
  profile.worlds.push_back({.name = std::string(name), .options = parse_world_options(second->first), .id = *id});
}

void read_last(Profile& profile, std::string_view rest) {
  const auto parts = split_space(rest);
  if (!parts) return;
  const auto knight = ov_base::parse_int<std::uint32_t>(parts->first);
  // Text after the second number is cut off, so "1 2 9" reads as the pair 1 and 2.
  const auto world = ov_base::parse_int<std::uint32_t>(parts->second.substr(0, parts->second.find(' ')));
  // Both numbers must parse, otherwise an earlier pair stays. Whether the ids name a saved knight
  // and world is not checked here but in `save_looks`.
  if (knight && world) profile.last = std::pair{*knight, *world};
}

}  // namespace

SavedKnight new_knight(std::uint32_t id, std::string_view name) {
  return {.name = std::string(name), .id = id, .looks = drawn_looks(id), .chosen = false};
}

Profile parse_profile(std::string_view bytes) {
  Profile profile;
  const std::string text = ov_base::from_utf8_lossy(bytes);
  // The views below point into `text`, so it must outlive the loop; the readers copy names into
  // strings of their own.
  std::string_view rest = text;
  bool first = true;
  while (true) {
    const std::size_t feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    // A carriage return is removed only before a line feed; on a last line without one it stays in
    // the line.
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (first) {
      first = false;
      if (ov_base::trim(line) != kProfileHeader) {
        if (!text.empty()) warn(fmt::format("{} doesn't read: no knights or worlds", kProfileFile));
        return {};
      }
    } else if (const auto parts = split_space(line)) {
      // Keys must match exactly. " next 5" splits into an empty key and "next 5", so it is skipped
      // like any unknown key.
      const auto [key, value] = *parts;
      if (key == "knight") {
        read_knight(profile, value);
      } else if (key == "looks") {
        read_looks(profile, value);
      } else if (key == "world") {
        read_world(profile, value);
      } else if (key == "next") {
        // Unlike a bad `last` line, a bad `next` line overwrites the earlier value, with 0.
        profile.next = ov_base::parse_int<std::uint32_t>(ov_base::trim(value)).value_or(0);
      } else if (key == "last") {
        read_last(profile, value);
      }
    }
    // The piece after the last line feed is handled before the loop ends, so a final line needs no
    // line feed.
    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }
  return profile;
}

std::string profile_text(const Profile& profile) {
  std::string text = fmt::format("{}\nnext {}\n", kProfileHeader, profile.next);
  if (profile.last) text += fmt::format("last {} {}\n", profile.last->first, profile.last->second);
  // The name goes last because it may hold spaces. All knight lines come before the looks lines,
  // since `read_looks` only finds knights already read.
  for (const SavedKnight& knight : profile.knights) text += fmt::format("knight {} {}\n", knight.id, knight.name);
  for (const SavedKnight& knight : profile.knights) {
    // Looks that the id draws again need no line, but a chosen knight gets one even then, or its
    // flag would be lost.
    if (!knight.chosen && knight.looks == drawn_looks(knight.id)) continue;
    const auto code = ov_rules::looks::looks_code(knight.looks);
    text += fmt::format("looks {} {}{}\n", knight.id, ov_rules::looks::looks_code_str(code),
                        knight.chosen ? " chosen" : "");
  }
  for (const SavedWorld& world : profile.worlds) {
    text += fmt::format("world {} {} {}\n", world.id, world_options_text(world.options), world.name);
  }
  return text;
}

bool set_knight_looks(std::vector<SavedKnight>& knights, std::uint32_t id, const Looks& looks) {
  const auto knight =
      std::find_if(knights.begin(), knights.end(), [&](const SavedKnight& k) { return k.id == id; });
  if (knight == knights.end() || knight->looks == looks) return false;
  knight->looks = looks;
  return true;
}

bool write_done(blob::WriteBlob& write) {
  const std::optional<ov_platform::DoneResult> answer = write.take();
  if (!answer) return true;
  // `take` has handed over a finished answer here, so a failure is logged once and the caller
  // drops the write.
  if (!answer->has_value()) warn(fmt::format("saving {}: {}", kProfileFile, answer->error()));
  return false;
}

void poll(Saves& saves) {
  if (saves.read) {
    if (std::optional<ov_platform::DataResult> answer = saves.read->take()) {
      // `answer` holds the result itself, so the read can be cleared first. That ends it for
      // failed and absent files too, and writing may begin.
      saves.read.reset();
      if (!answer->has_value()) {
        warn(fmt::format("reading {}: {}", kProfileFile, answer->error()));
      } else if (const auto& bytes = answer->value()) {
        // Replaces the whole profile, so iterators and references into its knights and worlds
        // don't survive a call to `poll`.
        saves.profile = parse_profile(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      }
    }
  }
  poll_places(saves.places, saves.storage ? &*saves.storage : nullptr);
  std::erase_if(saves.writes, [](blob::WriteBlob& write) { return !write_done(write); });
}

std::uint32_t voice_code(const Looks& looks) {
  using namespace ov_rules::looks;
  // Each field is widened to 32 bits before its shift, so the top byte can be filled without
  // signed overflow. Fields all set to 1 give 0x01010101.
  return (std::uint32_t{looks.fields[kFolk]} << 24) | (std::uint32_t{looks.fields[kAge]} << 16) |
         (std::uint32_t{looks.fields[kVoice]} << 8) | looks.fields[kFrame];
}

void save_looks(Saves& saves, bool local_game, ov_ecs::World& sim, std::uint32_t player,
                std::span<const ov_sim::events::Event> events) {
  if (!local_game || !saves.storage || !saves.profile.last) return;
  // A copy of the pair, so the ids stay the same even if `poll` replaces the profile below.
  const auto [knight_id, world_id] = *saves.profile.last;
  Profile& profile = saves.profile;
  const auto knight = std::find_if(profile.knights.begin(), profile.knights.end(),
                                   [&](const SavedKnight& k) { return k.id == knight_id; });
  const bool world = std::any_of(profile.worlds.begin(), profile.worlds.end(),
                                 [&](const SavedWorld& w) { return w.id == world_id; });
  if (knight == profile.knights.end() || !world) return;
  const std::optional<Looks> current = ov_sim::looks_of(sim, player);
  if (!current) return;
  const bool barbered = std::any_of(events.begin(), events.end(), [&](const ov_sim::events::Event& event) {
    const auto* changed = event.get<ov_sim::systems::barber::LooksChanged>();
    return changed != nullptr && changed->player == player;
  });
  const auto speaker = static_cast<std::int32_t>(player);
  if (barbered) {
    // False when the looks equal the saved ones, so a barber event that changes nothing starts no
    // write.
    if (set_knight_looks(profile.knights, knight_id, *current)) {
      // May take the finished start-up read and replace the profile, which leaves `knight`
      // dangling; the rest of this branch uses `current` and `saves.profile` instead.
      poll(saves);
      if (!saves.read) {
        const std::string text = profile_text(saves.profile);
        saves.writes.push_back(saves.storage->write(kProfileFile, std::vector<std::uint8_t>(text.begin(), text.end())));
      }
    }
    ov_audio::voices::set_voice_look(saves.voices, speaker, voice_code(*current));
  } else if (*current != knight->looks) {
    const Looks saved = knight->looks;
    ov_sim::set_looks(sim, player, saved);
    ov_audio::voices::set_voice_look(saves.voices, speaker, voice_code(saved));
  }
}

}  // namespace ov_app::play::saves

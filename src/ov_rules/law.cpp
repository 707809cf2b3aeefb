/*
 * Holds the spoken lines in a constant table indexed by situation and turns one of them into
 * finished text. Every public function reaches the table through a bounds-checked lookup. A mix of
 * speaker and time picks the variant, and law_line copies it into a string and fills in place and
 * fine. Nothing is stored between calls, so the same arguments give the same line, and the views
 * handed out point into constant data that lasts as long as the program.
 */
#include "ov_rules/law.hpp"

#include "ov_base/fatal.hpp"

#include <fmt/format.h>

#include <array>

namespace ov_rules::law {
namespace {

// The variants of one situation; the unused third place of a two-line situation stays empty.
struct LawLines {
  // Must be at least 1, because law_variant takes a remainder by it. It also keeps the empty third
  // place of a two-line situation from being picked or listed.
  std::uint8_t count;
  std::array<std::string_view, 3> lines;
};

// The lines by situation, in situation order.
constexpr std::array<LawLines, kLawSituationCount> kLawLines = {{
    // Escort
    {3,
     {"This way. Walk ahead of me, slow.", "To the watch house with you. Don't try anything.",
      "Come along. The cell is this way."}},
    // Jailed
    {3, {"In you go.", "In there. Make yourself at home.", "Sit down on the straw and think on what you've done."}},
    // Released
    {3,
     {"Time's up. Out you come, and here's your things.", "You're free to go. Your things, all but what wasn't yours.",
      "Out. And don't let me see you back in here."}},
    // EscapeFound
    {3, {"The cell is empty! Watch! Watch!", "The prisoner's out! After them!", "Who drew that bolt? After them!"}},
    // ComeOut
    {3, {"Come out of there!", "I know you're in there. Come out, in the king's name!", "Out you come, now."}},
    // ThiefSeen
    {3, {"Thief! Stop, thief!", "Thief! Watch! Watch!", "Hey! Put that back!"}},
    // BreakIn
    {3, {"Someone's broken in!", "Wake up! Thieves in the house!", "Who are you? Get out! Watch!"}},
    // HelpCry
    {3, {"Help! Help!", "Watch! To me!", "Stop! Leave him be!"}},
    // Trespass
    {3, {"What are you doing in here?", "You there! Out of my house!", "This is no inn, stranger!"}},
    // Halt
    {3, {"In the king's name, stand where you are!", "Halt! Stay there!", "You there! Stand!"}},
    // FineDemand
    {3,
     {"{fine} gold, or the cell. Your choice.", "That's {fine} gold owed to {place}. Pay up, or come with me.",
      "Pay the {fine}, or spend the night in the cell."}},
    // FinePaid
    {3, {"Mind how you go, now.", "That's square, then. Don't let me see you at it again.", "Off with you."}},
    // Arrest
    {3, {"Come along, then.", "Hands where I can see them. This way.", "A night behind the door will cool you."}},
    // Chase
    {3, {"Stop! In the king's name!", "After them!", "Stop that one!"}},
    // ToArms
    {3, {"To arms! To arms!", "So that is how it is. Watch! To me!", "Steel on the watch? You fool."}},
    // WantedBarred
    {3,
     {"Halt! You are wanted in {place}. Turn back.", "Not through here. The watch of {place} wants a word with you.",
      "No passage for you. Settle what you owe in {place}."}},
    // Refused
    {3, {"We want none of your kind here.", "Go away!", "We're shut. To you."}},
    // WantedSeen
    {2, {"You! I know you. You are wanted in {place}.", "Stand there. Wanted in {place}, are you not?"}},
    // MurderCry
    {3, {"Murder! Murder!", "They've killed him! Watch!", "Help! Murder in the street!"}},
    // GraveRobbing
    {3, {"Robbing the dead! Have you no shame?", "Leave the poor soul be! Watch!", "Thief! Grave-robber!"}},
    // HorseTheft
    {3, {"Horse thief! Stop!", "That's not your horse! Watch!", "Stop! Thief! My horse!"}},
    // CallWatch
    {3, {"To me! To me, the watch!", "Watch! Watch! Here!", "Help here! Steel drawn!"}},
    // Yield
    {3, {"Drop it! Yield!", "Put it down and yield!", "Yield, fool, while you can!"}},
    // Disarm
    {3, {"I'll take that. Hands out.", "Easy now. Give it here.", "That's the end of it. Come along."}},
    // KnockedOut
    {3, {"Down you go. Bring the rope.", "That'll hold them. To the cell.", "Out cold. Carry them in."}},
    // Blocked
    {3, {"Not this way!", "Got you!", "Stop right there!"}},
    // LostThem
    {3, {"Gone. We'll know them again.", "Lost them. Keep an eye out.", "They're away. They'll be back."}},
    // ShutGate
    {3, {"Shut the gate!", "Drop the gate! Nobody leaves!", "Gate! Gate!"}},
    // NonePass
    {3, {"None pass. Stand back!", "Back! In the king's name!", "Not one step further."}},
    // BodyFound
    {3, {"God have mercy, he is dead!", "Someone's lying here! Help!", "Oh no. Oh no, no."}},
    // Mourning
    {3, {"Why? Why him?", "Who did this to you?", "Come home. Please come home."}},
    // KinVow
    {3,
     {"You killed my kin. I will see you dead.", "I know your face. You'll pay for this.",
      "Blood for blood, murderer."}},
    // KinAttack
    {3, {"For my father!", "Murderer! Face me!", "Blood for blood!"}},
    // Hurt
    {3, {"Ow! Help!", "You'll pay for that!", "Stop! Please!"}},
    // FightBack
    {3, {"Come on, then!", "You'll not do that here!", "Out of my house, I said!"}},
    // Flee
    {3, {"Run! Run!", "Help! Help us!", "Get away from me!"}},
    // MurdererSeen
    {3, {"Murderer! Get out!", "There they are! The murderer!", "Don't let them near!"}},
}};

// The enum's value is the table index, so the rows must stand in the order of the enumerators; a
// row out of order would compile and speak the wrong lines. The enum's underlying type is a byte,
// so a cast can produce values from 37 to 255, and the check catches those before the array is
// read.
const LawLines& lines_of(LawSituation situation) {
  const auto index = static_cast<std::size_t>(situation);
  if (index >= kLawLines.size()) ov_base::fatal("law situation {} is not below {}", index, kLawLines.size());
  return kLawLines[index];
}

constexpr std::string_view kPlaceKey = "{place}";
constexpr std::string_view kFineKey = "{fine}";

}  // namespace

std::span<const std::string_view> law_variants(LawSituation situation) {
  const LawLines& lines = lines_of(situation);
  // The span is as long as the count, not the array, so a caller that loops over it sees two lines
  // for WantedSeen.
  return {lines.lines.data(), lines.count};
}

std::string_view law_variant(LawSituation situation, std::uint32_t speaker_id, std::uint32_t time_count) {
  const LawLines& lines = lines_of(situation);
  // Dropping the low 5 bits of the time holds the choice steady for 32 counts: 0 to 31 give 0, 32
  // to 63 give 1. Unsigned multiplication wraps, which the mix relies on. Both multipliers are
  // odd, so in a two-line situation the parity of the speaker id and bit 5 of the time alone
  // decide: at time 0 an even id gets the first line and an odd id the second. Changing a constant
  // or the shift changes who says what.
  const std::uint32_t variant = (((time_count >> 5) * 0x9E3779B1u) ^ speaker_id) * 0x85EBCA6Bu;
  return lines.lines[variant % lines.count];
}

std::string law_line(LawSituation situation, std::uint32_t speaker_id, std::uint32_t time_count,
                     std::optional<std::string_view> place_name, std::optional<std::uint32_t> fine) {
  // The table is constant and shared, so the line is copied before anything is replaced in it.
  std::string line(law_variant(situation, speaker_id, time_count));
  // A missing fine and a fine of 0 give the same text.
  const std::string fine_text = fine ? fmt::format("{}", *fine) : std::string(kNoFine);
  // Both placeholders are found in the line as written, so a place name that happens to hold "{fine}" is
  // never filled in itself: the later one is replaced first to keep the earlier position valid.
  const std::size_t place_at = line.find(kPlaceKey);
  const std::size_t fine_at = line.find(kFineKey);
  const auto replace_at = [&line](std::size_t at, std::string_view key, std::string_view value) {
    // A placeholder that the line doesn't hold has no position, and this test turns its
    // replacement into a no-op, so both branches below can call it for either one.
    if (at != std::string::npos) line.replace(at, key.size(), value);
  };
  // In "That's {fine} gold owed to {place}." the fine stands at 7 and the place at 27. Writing
  // "12" over the fine first would shorten the line by 4 and move the place to 23, leaving 27
  // wrong. So the place goes first here, and the other branch covers a fine that stands later or a
  // line with at most the fine.
  if (place_at != std::string::npos && (fine_at == std::string::npos || place_at > fine_at)) {
    replace_at(place_at, kPlaceKey, place_name.value_or(kNoPlace));
    replace_at(fine_at, kFineKey, fine_text);
  } else {
    replace_at(fine_at, kFineKey, fine_text);
    replace_at(place_at, kPlaceKey, place_name.value_or(kNoPlace));
  }
  return line;
}

}  // namespace ov_rules::law

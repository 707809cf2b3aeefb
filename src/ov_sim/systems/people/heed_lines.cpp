/*
 * Holds the fixed lines people speak and picks one per call, and also writes the pair memory and
 * the standing drop. A call to `say_line` takes the person's id as a seed, lets `line_index` turn
 * seed and tick into an index, and reads the text from the catalogue through `heed_lines`. No
 * random state is kept, so the same inputs give the same line. Memory and standing live in the
 * `People` passed in, while calls and standing drops also go out as events when the tick carries
 * them.
 */
#include "ov_sim/systems/people/heed.hpp"

#include "ov_base/fatal.hpp"

#include <array>
#include <span>
#include <string_view>

namespace ov_sim::systems::people {

namespace {

// The written count must match the lines listed. With too few, the array still compiles and ends
// in an empty text that `line_index` can pick; with too many it does not compile.
constexpr std::array<std::string_view, 5> kGreetDay = {"Good day.", "Well met.", "Hei.", "God dag.", "Day to you."};
constexpr std::array<std::string_view, 4> kGreetMorning = {"Morning.", "God morgen.", "Early about.",
                                                           "Morning to you."};
constexpr std::array<std::string_view, 4> kGreetEvening = {"Evening.", "God kveld.", "Getting dark.",
                                                           "Evening to you."};
constexpr std::array<std::string_view, 4> kAskBusiness = {"Can I help you?", "Looking for someone?",
                                                          "You there, what is it you want?", "Are you lost, friend?"};
constexpr std::array<std::string_view, 3> kWarnOff = {"You'd best be on your way.", "This is our home. Out, please.",
                                                      "There's nothing for you here."};
constexpr std::array<std::string_view, 3> kOrderOut = {"Out! I'll not ask again!", "Get out of my house!",
                                                       "Off my land, thief!"};
constexpr std::array<std::string_view, 3> kWhoIsThere = {"Who's there?", "Who goes there?", "Is someone there?"};
constexpr std::array<std::string_view, 3> kChallenge = {"Halt! Who goes there?", "Stand where you are!",
                                                        "Show yourself!"};
constexpr std::array<std::string_view, 3> kThiefCry = {"Thief! Thief!", "Help! A thief!",
                                                       "Wake up! Someone is in the yard!"};
constexpr std::array<std::string_view, 4> kHelpCry = {"Help! Help!", "Murder!", "Run!", "Watch! To me!"};
constexpr std::array<std::string_view, 3> kSoothe = {"Easy, now...", "Put that away!", "No need for that."};
constexpr std::array<std::string_view, 3> kStaredAt = {"What are you staring at?", "Something on my face?", "Hm?"};
constexpr std::array<std::string_view, 2> kSheatheBlade = {"Sheathe your blade in the king's town!",
                                                           "Steel away, or the watch will have you."};
constexpr std::array<std::string_view, 4> kAskIndoors = {"What are you doing in here?", "Who let you in?",
                                                         "Can I help you? This is our house.",
                                                         "Were you looking for someone?"};
constexpr std::array<std::string_view, 3> kWarnIndoors = {"This is our home. Out, please.",
                                                          "You've no business in here. Go.", "The door is behind you."};
constexpr std::array<std::string_view, 3> kOrderOutIndoors = {"Out! I'll not ask again!", "Get out of my house!",
                                                              "Out, before I put you out!"};
constexpr std::array<std::string_view, 3> kIntruderAtNight = {
    "Who's there? Out! Get out!", "A thief in the house! Out!", "Who's that? Out of my house!"};
constexpr std::array<std::string_view, 3> kPrivateRoom = {
    "That's not for guests.", "Not in here, friend. Back to the hall.", "This room is private."};

// The catalogue in `HeedLine` order.
constexpr std::array<std::span<const std::string_view>, kHeedLineCount> kCatalogue = {
    kGreetDay,     kGreetMorning, kGreetEvening, kAskBusiness,     kWarnOff,         kOrderOut,
    kWhoIsThere,   kChallenge,    kThiefCry,     kHelpCry,         kSoothe,          kStaredAt,
    kSheatheBlade, kAskIndoors,   kWarnIndoors,  kOrderOutIndoors, kIntruderAtNight, kPrivateRoom};
// Checks the count only, not the order of the rows. A new `HeedLine` needs its row at the same
// position, because a missing last row would be an empty span and `line_index` would then take a
// remainder by zero.
static_assert(static_cast<std::size_t>(HeedLine::PrivateRoom) + 1 == kHeedLineCount);

}  // namespace

std::span<const std::string_view> heed_lines(HeedLine line) {
  const auto i = static_cast<std::size_t>(line);
  // A negative enum value turns into a huge index in the cast, so this one test covers both ends.
  if (i >= kHeedLineCount) ov_base::fatal("heed line {} past the catalogue", i);
  return kCatalogue[i];
}

namespace heed {

namespace {

// Uses the person's `id`, not its index, so the choice of line follows the id wherever the person
// sits in the list.
std::uint32_t speaker_seed(const PeopleTick& tick, std::uint32_t realm_index) {
  const ov_realm::Realm& realm = tick.realm();
  if (realm_index >= realm.persons.size()) ov_base::fatal("heed line by person {} past the realm", realm_index);
  return realm.persons[realm_index].id;
}

}  // namespace

std::size_t line_index(std::uint32_t seed, std::int64_t tick, HeedLine line) {
  // The shift drops the low five bits, so ticks 64 to 95 all give block 2 and the line holds.
  // Going through unsigned types keeps the shift well defined for any tick.
  std::uint32_t h = (static_cast<std::uint32_t>(static_cast<std::uint64_t>(tick)) >> 5) * 0x9E3779B1u;
  h ^= seed;
  h *= 0x85EBCA6Bu;
  // For seed 1 at tick 10 the block is 0, so h is 0x85EBCA6B, and its remainder by 5 is 2: "Hei."
  // from `kGreetDay`. `line` affects only the list size, so lists of equal length give the same
  // index.
  return h % heed_lines(line).size();
}

void say_line(PeopleTick& tick, std::uint32_t realm_index, HeedLine line, std::uint32_t body, bool loud) {
  const std::uint32_t seed = speaker_seed(tick, realm_index);
  // The view points at a string literal, so the text stays valid however long the event is kept.
  const std::string_view text = heed_lines(line)[line_index(seed, tick.now, line)];
  // Tick contexts built for walking tests carry no events; their calls go unheard.
  if (tick.events != nullptr)
    events::send(*tick.events, PersonCall{text, realm_index, body, loud ? kCallLoud : kCallSaid});
}

HeedMemory& memory_entry(People& people, std::uint32_t realm_index, std::uint32_t body, std::int64_t tick) {
  HeedMemory fresh;
  fresh.first_seen = tick;
  fresh.last_seen = tick;
  // An existing entry is left as it is, stamps included, so a caller that wants a newer
  // `last_seen` must set it through the returned reference.
  return people.heed_memory.try_emplace({realm_index, body}, fresh).first->second;
}

void report(PeopleTick& tick, People& people, std::int32_t place, std::uint32_t body, std::uint8_t kind,
            double amount) {
  // Nothing is clamped: a first report of 2 leaves -2, and a second leaves -4. The change is made
  // before the event goes out, and also when there are no events.
  people.standing[{place, body}] -= amount;
  if (tick.events != nullptr) events::send(*tick.events, StandingLowered{amount, body, place, kind});
}

}  // namespace heed

}  // namespace ov_sim::systems::people

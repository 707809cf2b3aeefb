// The byte forms of the people-plans lane's requests and answers (declared in "ov_sim/plans.hpp"), kept apart
// from the lane so that they build on their own.
#include "ov_base/try.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_sim/plans.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ov_sim::plans {

namespace {

namespace people = ov_rules::people;
using ov_platform::wire::Reader;
using ov_platform::wire::Writer;
using people::schedule::ActivityCode;
using people::schedule::PlanEntry;
using people::schedule::PlanLocation;
using people::travel::TravelWay;

// What each nested reader gives back: the decoded value, or a text saying what was refused. The
// two public decoders fail with the same string type, so an inner error is moved out unchanged.
template <class T>
using Result = std::expected<T, std::string>;

// Codes past the rules' last activity and spot kind are refused.
constexpr std::uint8_t kActKinds = people::schedule::kActivityCodeCount;
constexpr std::uint8_t kSpotKinds = static_cast<std::uint8_t>(people::schedule::kSpotKindTexts.size());
// Modes 0 to 5, journey kinds 0 to 11 and game kinds 0 to 4 are accepted. The limits are applied
// on reading alone: the writers put out whatever byte the record holds, so a new code needs its
// limit raised here or the decoder refuses it.
constexpr std::uint8_t kActModes = 6;
constexpr std::uint8_t kJourneyKinds = 12;
constexpr std::uint8_t kGameKinds = 5;
// The most person plans given room ahead of reading. A count of 1,000,000 reserves 65,536 places
// and the vector grows past that only as plans are decoded, so a wrong count cannot ask for a huge
// block at once.
constexpr std::uint64_t kFirstReserve = 65536;

// ---- Writing ----

void write_spot(Writer& w, const PlanLocation& s) {
  // The bytes carry no field names, so `read_spot` must take the fields in exactly this order,
  // with the heading between x and z. A change here needs the same change there.
  w.write_f64(s.point.x);
  w.write_f64(s.heading);
  w.write_f64(s.point.z);
  w.write_u8(s.kind);
  // The signed index travels as its unsigned bit pattern and `read_spot` casts it back: -1 goes
  // out as 4294967295 and returns as -1.
  w.write_u32(static_cast<std::uint32_t>(s.building));
  // A flag shrinks to a bool, so a value of 2 comes back as 1.
  w.write_bool(s.flag != 0);
  // An optional field is a presence bool, followed by its value only if there is one. The reader
  // has to branch on the bool, or each later field would be read from the wrong place.
  w.write_bool(s.word.has_value());
  if (s.word) w.write_u32(*s.word);
  w.write_bool(s.look_at.has_value());
  if (s.look_at) {
    w.write_f64(s.look_at->x);
    w.write_f64(s.look_at->z);
  }
  w.write_bool(s.height.has_value());
  if (s.height) w.write_f64(*s.height);
}

void write_way(Writer& w, const TravelWay& way) {
  // The count is of doubles, since `read_way` takes both blocks back through `read_f64_block`.
  w.write_len(way.points.size());
  w.write_records(std::span(way.points));
  w.write_len(way.lengths.size());
  w.write_records(std::span(way.lengths));
  w.write_f64(way.length);
  w.write_u32(static_cast<std::uint32_t>(way.to));
  w.write_u32(way.from);
  w.write_u8(way.kind);
  w.write_f64(way.pace);
  w.write_u8(way.activity);
}

void write_act(Writer& w, const PlanEntry& e) {
  w.write_f64(e.start);
  w.write_f64(e.end);
  write_spot(w, e.place);
  w.write_u8(static_cast<std::uint8_t>(e.activity));
  w.write_u8(e.mode);
  w.write_bool(e.flag != 0);
  w.write_bool(e.late != 0);
  w.write_bool(e.fiddler_stay != 0);
  w.write_bool(e.second_place.has_value());
  if (e.second_place) write_spot(w, *e.second_place);
  // A null tour and an empty one stay distinct: null writes just false, while an empty list writes
  // true and a length of 0, which `read_act` turns into a pointer to an empty vector.
  w.write_bool(e.tour != nullptr);
  if (e.tour) {
    w.write_len(e.tour->size());
    for (const PlanLocation& s : *e.tour) write_spot(w, s);
  }
  w.write_bool(e.journey.has_value());
  if (e.journey) w.write_u32(*e.journey);
  w.write_bool(e.link != nullptr);
  // The way is written out in full for each entry that points to one, so two entries sharing a way
  // decode to two separate objects.
  if (e.link) write_way(w, *e.link);
  w.write_bool(e.group.has_value());
  if (e.group) w.write_u32(*e.group);
  w.write_bool(e.members != nullptr);
  if (e.members) w.write_u32_vec(*e.members);
  // 255 means the entry has no such value. It is carried as a false bool, and the byte itself is
  // never written.
  w.write_bool(e.spot != 255);
  if (e.spot != 255) w.write_u8(e.spot);
  w.write_bool(e.focus.has_value());
  if (e.focus) {
    w.write_f64(e.focus->x);
    w.write_f64(e.focus->z);
  }
}

// ---- Reading ----

Result<std::optional<std::uint32_t>> read_opt_u32(Reader& r) {
  OV_TRY(auto present, r.read_bool());
  if (!present) return std::optional<std::uint32_t>{};
  OV_TRY(auto v, r.read_u32());
  return std::optional<std::uint32_t>{v};
}

Result<std::optional<people::schedule::Point>> read_opt_pair(Reader& r) {
  OV_TRY(auto present, r.read_bool());
  if (!present) return std::optional<people::schedule::Point>{};
  OV_TRY(auto x, r.read_f64());
  OV_TRY(auto z, r.read_f64());
  return std::optional<people::schedule::Point>{people::schedule::Point{x, z}};
}

Result<PlanLocation> read_spot(Reader& r) {
  PlanLocation s;
  OV_TRY(auto x, r.read_f64());
  OV_TRY(auto heading, r.read_f64());
  OV_TRY(auto z, r.read_f64());
  OV_TRY(auto kind, r.read_u8());
  OV_TRY(auto index, r.read_u32());
  OV_TRY(auto flag, r.read_bool());
  if (kind >= kSpotKinds) return std::unexpected(fmt::format("spot kind {}", kind));
  OV_TRY(auto word, read_opt_u32(r));
  OV_TRY(auto look_at, read_opt_pair(r));
  OV_TRY(auto has_height, r.read_bool());
  if (has_height) {
    OV_TRY(auto height, r.read_f64());
    s.height = height;
  }
  s.point = {x, z};
  s.heading = heading;
  s.kind = kind;
  s.building = static_cast<std::int32_t>(index);
  s.flag = flag ? 1 : 0;
  s.word = word;
  s.look_at = look_at;
  return s;
}

Result<std::vector<double>> read_f64_block(Reader& r) {
  // The element count comes first, then that many doubles in one go, matching a `write_len` and
  // `write_records` pair.
  OV_TRY(auto n, r.read_len());
  return r.read_records<double>(n);
}

Result<std::shared_ptr<const TravelWay>> read_way(Reader& r) {
  auto way = std::make_shared<TravelWay>();
  OV_TRY(auto points, read_f64_block(r));
  OV_TRY(auto lengths, read_f64_block(r));
  OV_TRY(auto length, r.read_f64());
  OV_TRY(auto to, r.read_u32());
  OV_TRY(auto from, r.read_u32());
  OV_TRY(auto kind, r.read_u8());
  OV_TRY(auto pace, r.read_f64());
  OV_TRY(auto activity, r.read_u8());
  if (kind >= kJourneyKinds) return std::unexpected(fmt::format("journey {}", kind));
  if (activity >= kActKinds) return std::unexpected(fmt::format("act {}", activity));
  way->points = std::move(points);
  way->lengths = std::move(lengths);
  way->length = length;
  way->to = static_cast<std::int32_t>(to);
  way->from = from;
  way->kind = kind;
  way->pace = pace;
  way->activity = activity;
  // The way is filled while still mutable and only then handed out as a pointer to const, for
  // `read_act` to store in the entry's link.
  return std::shared_ptr<const TravelWay>(std::move(way));
}

Result<PlanEntry> read_act(Reader& r) {
  PlanEntry e;
  OV_TRY(auto start, r.read_f64());
  OV_TRY(auto end, r.read_f64());
  OV_TRY(auto place, read_spot(r));
  OV_TRY(auto act, r.read_u8());
  OV_TRY(auto mode, r.read_u8());
  OV_TRY(auto flag, r.read_bool());
  OV_TRY(auto late, r.read_bool());
  OV_TRY(auto fiddler, r.read_bool());
  if (mode >= kActModes) return std::unexpected(fmt::format("mode {}", mode));
  OV_TRY(auto has_second, r.read_bool());
  if (has_second) {
    OV_TRY(auto second, read_spot(r));
    e.second_place = std::move(second);
  }
  OV_TRY(auto has_tour, r.read_bool());
  if (has_tour) {
    OV_TRY(auto n, r.read_u64());
    std::vector<PlanLocation> tour;
    // The tour grows by one decoded spot at a time with nothing reserved from n, so a count larger
    // than the data ends in a failed read, not in a large allocation up front.
    for (std::uint64_t i = 0; i < n; ++i) {
      OV_TRY(auto s, read_spot(r));
      tour.push_back(std::move(s));
    }
    e.tour = std::make_shared<const std::vector<PlanLocation>>(std::move(tour));
  }
  OV_TRY(auto journey, read_opt_u32(r));
  OV_TRY(auto has_way, r.read_bool());
  if (has_way) {
    OV_TRY(auto way, read_way(r));
    e.link = std::move(way);
  }
  OV_TRY(auto group, read_opt_u32(r));
  OV_TRY(auto has_members, r.read_bool());
  if (has_members) {
    OV_TRY(auto n, r.read_len());
    OV_TRY(auto members, r.read_u32_array(n));
    e.members = std::make_shared<const std::vector<std::uint32_t>>(std::move(members));
  }
  OV_TRY(auto has_game, r.read_bool());
  // With no byte present, `e.spot` keeps the value a fresh `PlanEntry` has.
  if (has_game) {
    OV_TRY(auto game, r.read_u8());
    if (game >= kGameKinds) return std::unexpected(fmt::format("game {}", game));
    e.spot = game;
  }
  OV_TRY(auto focus, read_opt_pair(r));
  // The activity byte was read near the start but is tested here, ahead of the cast to
  // `ActivityCode`, so no code outside the rules' list becomes an enum value. An entry with both a
  // bad mode and a bad activity reports the mode, which is tested earlier.
  if (act >= kActKinds) return std::unexpected(fmt::format("act {}", act));
  e.start = start;
  e.end = end;
  e.place = std::move(place);
  e.activity = static_cast<ActivityCode>(act);
  e.mode = mode;
  e.flag = flag ? 1 : 0;
  e.late = late ? 1 : 0;
  e.fiddler_stay = fiddler ? 1 : 0;
  e.journey = journey;
  e.group = group;
  e.focus = focus;
  return e;
}

Result<std::vector<people::shelter::ShelterStay>> read_keyed(Reader& r) {
  // Mirrors `write_keyed`: a count, then for each stay its 16-bit key and a full plan entry. One
  // refused entry fails the whole list.
  OV_TRY(auto n, r.read_u64());
  std::vector<people::shelter::ShelterStay> out;
  for (std::uint64_t i = 0; i < n; ++i) {
    OV_TRY(auto key, r.read_u16());
    OV_TRY(auto act, read_act(r));
    out.push_back({key, std::move(act)});
  }
  return out;
}

void write_keyed(Writer& w, const std::vector<people::shelter::ShelterStay>& list) {
  w.write_len(list.size());
  for (const auto& s : list) {
    w.write_u16(s.index);
    write_act(w, s.stay);
  }
}

}  // namespace

// ---- Byte forms ----

ov_platform::LaneMessage encode_plan_request(const PlanRequest& request) {
  ov_platform::LaneMessage message;
  // The context itself does not go into the bytes. It is attached to the message, and only the id
  // that `attach` returns is written, which `decode_plan_request` gives back as `context_id`.
  const std::uint32_t id = message.attach(request.context);
  Writer w;
  w.write_u32(id);
  w.write_u32(request.place);
  w.write_u32(request.day);
  message.bytes = w.take();
  return message;
}

std::expected<PlanRequestBytes, std::string> decode_plan_request(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  PlanRequestBytes out;
  // This list fixes the reading order, which must match the encoder's: id, place, day. All three
  // are u32, so a swap would decode without an error and mix up the values.
  for (std::uint32_t* field : {&out.context_id, &out.place, &out.day}) {
    auto v = r.read_u32();
    if (!v) return std::unexpected(std::move(v.error()));
    *field = *v;
  }
  // Bytes left over mean that the two sides disagree on the form, so the request is refused even
  // though its three fields were read.
  if (!r.at_end()) return std::unexpected(fmt::format("{} bytes left over", r.remaining()));
  return out;
}

std::vector<std::uint8_t> encode_plan_answer(const PlanAnswer& answer) {
  Writer w;
  w.write_len(answer.plans.size());
  for (const PersonPlan& p : answer.plans) {
    w.write_u32(p.person);
    // A person without a body is written as an empty profile: four zero counts, for the entries
    // and the three shelter lists. It decodes to a non-null empty body, so the null does not
    // survive the trip.
    static const people::profile::PersonProfile kEmpty;
    const people::profile::PersonProfile& body = p.body ? *p.body : kEmpty;
    w.write_len(body.plan.entries.size());
    for (const PlanEntry& e : body.plan.entries) write_act(w, e);
    write_keyed(w, body.shelter_1);
    write_keyed(w, body.shelter_2);
    write_keyed(w, body.shelter_3);
  }
  w.write_len(answer.hours.size());
  for (const HouseholdHours& h : answer.hours) {
    w.write_u32(h.household);
    w.write_bool(h.hours.has_value());
    if (h.hours) {
      w.write_f64(h.hours->first);
      w.write_f64(h.hours->second);
    }
  }
  return w.take();
}

// The first error abandons the whole answer, and the people decoded so far are dropped with it, so
// a caller gets the complete answer or only the error text.
std::expected<PlanAnswer, std::string> decode_plan_answer(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  PlanAnswer out;
  auto count = r.read_u64();
  if (!count) return std::unexpected(std::move(count.error()));
  out.plans.reserve(static_cast<std::size_t>(std::min(*count, kFirstReserve)));
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto person = r.read_u32();
    if (!person) return std::unexpected(std::move(person.error()));
    auto body = std::make_shared<people::profile::PersonProfile>();
    auto acts = r.read_u64();
    if (!acts) return std::unexpected(std::move(acts.error()));
    for (std::uint64_t k = 0; k < *acts; ++k) {
      auto act = read_act(r);
      if (!act) return std::unexpected(std::move(act.error()));
      body->plan.entries.push_back(std::move(*act));
    }
    // The lists carry no tags. Their position alone tells them apart, so this order must stay the
    // one `encode_plan_answer` writes.
    for (auto* list : {&body->shelter_1, &body->shelter_2, &body->shelter_3}) {
      auto keyed = read_keyed(r);
      if (!keyed) return std::unexpected(std::move(keyed.error()));
      *list = std::move(*keyed);
    }
    out.plans.push_back({*person, std::move(body)});
  }
  auto households = r.read_len();
  if (!households) return std::unexpected(std::move(households.error()));
  for (std::uint64_t i = 0; i < *households; ++i) {
    auto household = r.read_u32();
    if (!household) return std::unexpected(std::move(household.error()));
    auto present = r.read_bool();
    if (!present) return std::unexpected(std::move(present.error()));
    // Starts without hours and gets the pair only when the bool was true, so a household with none
    // stays distinct from one whose hours are 0 and 0.
    HouseholdHours h{*household, std::nullopt};
    if (*present) {
      auto first = r.read_f64();
      if (!first) return std::unexpected(std::move(first.error()));
      auto last = r.read_f64();
      if (!last) return std::unexpected(std::move(last.error()));
      h.hours = std::pair{*first, *last};
    }
    out.hours.push_back(h);
  }
  if (!r.at_end()) return std::unexpected(fmt::format("{} bytes left over", r.remaining()));
  return out;
}

}  // namespace ov_sim::plans

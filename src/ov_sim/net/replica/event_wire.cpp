#include "ov_sim/net/replica/event_wire.hpp"

#include "ov_base/utf8.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/net/replica/event_fields.hpp"
#include "ov_sim/net/replica/replica.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>

namespace ov_sim::net::replica {

namespace {

using ov_net::codec::Cursor;
using ov_net::codec::Decoded;
using ov_net::codec::DecodeError;

// The kinds whose first field is the raiser's id and that the local player's prediction raises itself.
constexpr std::array<std::uint8_t, 14> kPredictedKinds = {1, 2, 3, 4, 6, 7, 8, 14, 26, 27, 28, 29, 30, 43};

// The spoken lines of snapshot events. A person's call refers to its text instead of owning it, as the
// program's own speakers refer to their line tables, so the replica keeps one copy of every line it has
// read, for the rest of the run. The copies are capped: past the cap a new line arrives without its text
// rather than letting a server grow the client's memory without end.
constexpr std::size_t kMaxKeptLineBytes = std::size_t{16} << 20;
// What one kept line costs besides its bytes (the set's node and the string), counted against the cap.
constexpr std::size_t kKeptLineCost = 96;

std::optional<std::string_view> keep_event_line(std::string_view text) {
  // guarded by `mutex`: replicas of several worlds may read snapshots at once.
  static std::mutex mutex;
  static std::set<std::string, std::less<>> kept;
  static std::size_t kept_bytes = 0;
  const std::lock_guard<std::mutex> lock(mutex);
  if (const auto found = kept.find(text); found != kept.end()) return std::string_view(*found);
  if (kept_bytes + text.size() + kKeptLineCost > kMaxKeptLineBytes) return std::nullopt;
  kept_bytes += text.size() + kKeptLineCost;
  return std::string_view(*kept.emplace(text).first);
}

// Reads one entry's fields through the descriptions of event_fields.hpp. The first fault is kept and every
// later operation does nothing, so a description never needs to test after each field.
class WireReader : public event_fields::Compounds<WireReader> {
 public:
  explicit WireReader(Cursor& c) : c_(c) {}

  bool failed() const { return error_.has_value(); }
  DecodeError error() const { return *error_; }

  void id(std::uint32_t& v) {
    if (failed()) return;
    const auto r = ov_net::codec::read_varint_u32(c_);
    if (!r) return fail(r.error());
    if (*r == 0) return fail(DecodeError::BadValue);
    v = *r;
  }
  void id(std::int32_t& v) {
    std::uint32_t wide = 0;
    id(wide);
    v = static_cast<std::int32_t>(wide);
  }
  void u32(std::uint32_t& v) {
    if (failed()) return;
    const auto r = ov_net::codec::read_varint_u32(c_);
    if (!r) return fail(r.error());
    v = *r;
  }
  void u8(std::uint8_t& v) {
    if (failed()) return;
    const auto r = ov_net::codec::read_u8(c_);
    if (!r) return fail(r.error());
    v = *r;
  }
  void flag(std::uint8_t& v) {
    if (failed()) return;
    const auto r = ov_net::codec::read_u8(c_);
    if (!r) return fail(r.error());
    if (*r > 1) return fail(DecodeError::BadValue);
    v = *r;
  }
  void choice(std::uint32_t n, std::uint8_t& v) {
    if (failed()) return;
    const auto r = ov_net::codec::read_u8(c_);
    if (!r) return fail(r.error());
    if (*r >= n) return fail(DecodeError::BadTag);
    v = *r;
  }
  void enumeration(std::uint32_t n, std::uint8_t& v) {
    if (failed()) return;
    const auto r = ov_net::codec::read_varint_u64(c_);
    if (!r) return fail(r.error());
    if (*r >= n) return fail(DecodeError::BadTag);
    v = static_cast<std::uint8_t>(*r);
  }
  void f32(double& v) {
    if (failed()) return;
    const auto r = ov_net::codec::read_f32(c_);
    if (!r) return fail(r.error());
    v = static_cast<double>(*r);
  }

  void opt_id(std::uint32_t& v) {
    if (present(DecodeError::BadValue)) {
      id(v);
    } else if (!failed()) {
      v = 0;
    }
  }
  void opt_u32(std::optional<std::uint32_t>& v) {
    v.reset();
    if (!present(DecodeError::BadValue)) return;
    std::uint32_t value = 0;
    u32(value);
    if (!failed()) v = value;
  }
  void opt_f32(std::optional<double>& v) {
    v.reset();
    if (!present(DecodeError::BadValue)) return;
    double value = 0.0;
    f32(value);
    if (!failed()) v = value;
  }
  void opt_choice(std::uint32_t n, std::optional<std::uint8_t>& v, DecodeError bad_presence) {
    v.reset();
    if (!present(bad_presence)) return;
    std::uint8_t value = 0;
    choice(n, value);
    if (!failed()) v = value;
  }
  void opt_enumeration(std::uint32_t n, std::uint8_t& v) {
    if (present(DecodeError::BadValue)) {
      enumeration(n, v);
    } else if (!failed()) {
      v = 255;
    }
  }

  void text(std::string& v) {
    if (failed()) return;
    auto r = ov_net::codec::read_string(c_, kMaxEventText);
    if (!r) return fail(r.error());
    v = std::move(*r);
  }
  void opt_text(std::optional<std::string>& v) {
    v.reset();
    if (!present(DecodeError::BadValue)) return;
    std::string value;
    text(value);
    if (!failed()) v = std::move(value);
  }
  void title(std::string_view& v) {
    const std::optional<std::string_view> bytes = raw_text();
    if (!bytes) return;
    const std::optional<std::string_view> found = find_title(*bytes);
    if (!found) return fail(DecodeError::BadValue);
    v = *found;
  }
  void line(std::optional<std::string_view>& v) {
    v.reset();
    if (!present(DecodeError::BadValue)) return;
    const std::optional<std::string_view> bytes = raw_text();
    if (bytes) v = keep_event_line(*bytes);
  }

  void ids(std::vector<std::uint32_t>& v) {
    const std::uint32_t n = count(v, 1);
    for (std::uint32_t i = 0; i < n && !failed(); ++i) {
      std::uint32_t value = 0;
      id(value);
      v.push_back(value);
    }
  }
  void bytes(std::vector<std::uint8_t>& v) {
    const std::uint32_t n = count(v, 1);
    if (failed()) return;
    const auto at = c_.take(n);
    if (!at) return fail(at.error());
    v.assign(*at, *at + n);
  }
  void item_amounts(std::vector<std::pair<std::uint8_t, std::uint32_t>>& v) {
    const std::uint32_t n = count(v, 2);
    for (std::uint32_t i = 0; i < n && !failed(); ++i) {
      std::pair<std::uint8_t, std::uint32_t> value{};
      item(value.first);
      u32(value.second);
      v.push_back(value);
    }
  }

  void state7(std::uint8_t& v) {
    if (failed()) return;
    const auto r = ov_net::codec::read_u8(c_);
    if (!r) return fail(r.error());
    if (*r > 3) return fail(DecodeError::BadTag);
    if (*r == 0) {
      enumeration(4, v);
    } else {
      v = static_cast<std::uint8_t>(3 + *r);
    }
  }
  void pick7(std::uint8_t& variant, std::uint8_t& spell, std::uint32_t& number) {
    choice(7, variant);
    if (failed()) return;
    if (variant == 3 || variant == 4) enumeration(6, spell);
    if (variant == 3 || variant == 5) u32(number);
  }

 private:
  void fail(DecodeError e) {
    if (!error_) error_ = e;
  }

  // A presence byte: true when a value follows. A byte other than 0 or 1 fails with `bad`.
  bool present(DecodeError bad) {
    if (failed()) return false;
    const auto r = ov_net::codec::read_u8(c_);
    if (!r) {
      fail(r.error());
      return false;
    }
    if (*r > 1) {
      fail(bad);
      return false;
    }
    return *r == 1;
  }

  // A text's bytes, checked but not copied.
  std::optional<std::string_view> raw_text() {
    if (failed()) return std::nullopt;
    const auto len = ov_net::codec::read_varint_u32(c_);
    if (!len) {
      fail(len.error());
      return std::nullopt;
    }
    if (*len > kMaxEventText) {
      fail(DecodeError::TooLong);
      return std::nullopt;
    }
    const auto at = c_.take(*len);
    if (!at) {
      fail(at.error());
      return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(*at), *len);
    if (!ov_base::is_valid_utf8(text)) {
      fail(DecodeError::BadUtf8);
      return std::nullopt;
    }
    return text;
  }

  // A list's count, at most 256; `list` gets room for that many elements only when the bytes left can hold
  // them at `least` bytes each: a longer count fails on its elements without having reserved anything.
  template <class T>
  std::uint32_t count(std::vector<T>& list, std::uint64_t least) {
    if (failed()) return 0;
    const auto r = ov_net::codec::read_count(c_, kMaxEventList);
    if (!r) {
      fail(r.error());
      return 0;
    }
    if (std::uint64_t{*r} * least <= c_.remaining) list.reserve(*r);
    return *r;
  }

  Cursor& c_;
  std::optional<DecodeError> error_;
};

}  // namespace

bool is_predicted_kind(std::uint8_t kind) {
  return std::find(kPredictedKinds.begin(), kPredictedKinds.end(), kind) != kPredictedKinds.end();
}

std::optional<std::string_view> find_title(std::string_view text) {
  static constexpr std::string_view kUnearned = "";
  if (const std::string_view wanderer = ov_rules::progress::title_text(0, 0); text == wanderer) return wanderer;
  if (text.empty()) return kUnearned;
  for (std::uint8_t set = 1; set <= 15; ++set) {
    for (std::uint8_t tier = 0; tier < 6; ++tier) {
      const std::string_view entry = ov_rules::progress::title_text(set, tier);
      if (entry == text) return entry;
    }
  }
  return std::nullopt;
}

Decoded<events::Event> read_event(Cursor& c) {
  const auto kind = ov_net::codec::read_varint_u64(c);
  if (!kind) return std::unexpected(kind.error());
  if (*kind >= events::kEventKindCount) return std::unexpected(DecodeError::BadTag);
  return event_fields::with_event_type<Decoded<events::Event>>(
      static_cast<std::uint8_t>(*kind), [&c]<class E>() -> Decoded<events::Event> {
        E event{};
        WireReader reader(c);
        event_fields::describe(reader, event);
        if (reader.failed()) return std::unexpected(reader.error());
        return events::Event(event);
      });
}

Decoded<void> decode_events_section(Cursor& c, std::uint32_t tick, Replica& replica) {
  while (true) {
    const auto age = ov_net::codec::read_varint_u32(c);
    if (!age) return std::unexpected(age.error());
    if (*age == 0) return {};
    if (*age - 1 > tick) return std::unexpected(DecodeError::BadValue);
    const std::uint32_t group_tick = tick - (*age - 1);
    const auto count = ov_net::codec::read_varint_u32(c);
    if (!count) return std::unexpected(count.error());
    if (*count > kMaxEventsPerGroup) return std::unexpected(DecodeError::TooLong);
    const bool keep = group_tick > replica.last_tick;
    // Every entry takes a byte at least: room for a count the bytes left cannot hold is never made.
    if (keep && *count <= c.remaining) {
      const std::size_t needed = replica.events.size() + *count;
      if (needed > replica.events.capacity()) {
        replica.events.reserve(std::max(needed, 2 * replica.events.capacity()));
      }
    }
    for (std::uint32_t i = 0; i < *count; ++i) {
      // The raiser's id of a predicted kind is the first field, right after the kind.
      Cursor peek = c;
      auto event = read_event(c);
      if (!event) return std::unexpected(event.error());
      if (!keep) continue;
      if (is_predicted_kind(event->kind())) {
        (void)ov_net::codec::read_varint_u64(peek);
        const auto first = ov_net::codec::read_varint_u32(peek);
        if (first && *first == replica.own_id) continue;
      }
      replica.events.push_back(std::move(*event));
    }
  }
}

}  // namespace ov_sim::net::replica

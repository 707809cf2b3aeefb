#include "ov_sim/component_wire.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/try.hpp"

#include <bit>
#include <utility>
#include <variant>

namespace ov_sim::component_wire {

namespace {

using ov_net::codec::DecodeError;

void put_u64(Bytes& out, std::uint64_t bits) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void put_f64(Bytes& out, double value) { put_u64(out, std::bit_cast<std::uint64_t>(value)); }

Decoded<double> get_f64(Cursor& c) {
  OV_TRY(const std::uint8_t* at, c.take(8));
  return std::bit_cast<double>(ov_base::load_u64le(at));
}

// A byte that must be 0 or 1, kept as a byte.
Decoded<std::uint8_t> get_flag(Cursor& c) {
  OV_TRY(const bool flag, ov_net::codec::read_bool(c));
  return static_cast<std::uint8_t>(flag ? 1 : 0);
}

// The fields of each move kind, in wire order; `Io` is the writer or the reader, called once per field.
template <class Io>
bool fields(Io& io, systems::climb::Vault& v) {
  return io(v.start_x) && io(v.start_y) && io(v.start_z) && io(v.landing_x) && io(v.landing_y) &&
         io(v.landing_z) && io(v.top) && io(v.dir_x) && io(v.dir_z) && io(v.duration) && io(v.near) && io(v.far) &&
         io(v.exit_speed) && io(v.open_ground_check);
}
template <class Io>
bool fields(Io& io, systems::climb::Mantle& m) {
  return io(m.start_x) && io(m.start_y) && io(m.start_z) && io(m.stand_x) && io(m.stand_y) && io(m.stand_z) &&
         io(m.top) && io(m.dir_x) && io(m.dir_z) && io(m.duration) && io(m.reach) && io(m.spare_a) &&
         io(m.spare_b) && io(m.open_ground_check);
}
template <class Io>
bool fields(Io& io, systems::climb::Ladder& l) {
  return io(l.bottom_x) && io(l.bottom_y) && io(l.bottom_z) && io(l.top_x) && io(l.top_y) && io(l.top_z) &&
         io(l.normal_x) && io(l.normal_z) && io(l.width) && io(l.progress);
}
template <class Io>
bool fields(Io& io, systems::climb::WallClimb& w) {
  return io(w.normal_x) && io(w.normal_z) && io(w.terrain_wall) && io(w.wall_top) && io(w.boost) && io(w.start_x) &&
         io(w.start_y) && io(w.start_z);
}

struct FieldWriter {
  Bytes& out;
  bool operator()(double v) {
    put_f64(out, v);
    return true;
  }
  bool operator()(std::uint8_t v) {
    out.push_back(v);
    return true;
  }
};

struct FieldReader {
  Cursor& c;
  DecodeError error = DecodeError::Truncated;
  bool operator()(double& v) {
    auto got = get_f64(c);
    if (!got) return fail(got.error());
    v = *got;
    return true;
  }
  bool operator()(std::uint8_t& v) {
    auto got = get_flag(c);
    if (!got) return fail(got.error());
    v = *got;
    return true;
  }
  bool fail(DecodeError e) {
    error = e;
    return false;
  }
};

}  // namespace

void encode_body(Bytes& out, const components::Body& body) {
  for (const double v : {body.x, body.y, body.z, body.vx, body.vy, body.vz, body.heading, body.radius}) put_f64(out, v);
  out.push_back(body.on_ground);
}

Decoded<components::Body> decode_body(Cursor& c) {
  components::Body body;
  for (double* v : {&body.x, &body.y, &body.z, &body.vx, &body.vy, &body.vz, &body.heading, &body.radius}) {
    OV_TRY(*v, get_f64(c));
  }
  OV_TRY(body.on_ground, get_flag(c));
  return body;
}

void encode_footing(Bytes& out, const systems::collision::Footing& footing) {
  put_f64(out, footing.water_depth);
  ov_net::codec::write_bool(out, footing.swimming);
  ov_net::codec::write_bool(out, footing.in_mud);
  out.push_back(footing.in_cave);
  ov_net::codec::write_bool(out, footing.slipping);
  ov_net::codec::write_tag(out, footing.fall.has_value());
  if (footing.fall) {
    put_f64(out, footing.fall->peak);
    put_f64(out, footing.fall->x);
    put_f64(out, footing.fall->z);
  }
}

Decoded<systems::collision::Footing> decode_footing(Cursor& c) {
  systems::collision::Footing footing;
  OV_TRY(footing.water_depth, get_f64(c));
  OV_TRY(footing.swimming, ov_net::codec::read_bool(c));
  OV_TRY(footing.in_mud, ov_net::codec::read_bool(c));
  OV_TRY(footing.in_cave, ov_net::codec::read_u8(c));
  OV_TRY(footing.slipping, ov_net::codec::read_bool(c));
  OV_TRY(const bool has_fall, ov_net::codec::read_tag(c));
  if (has_fall) {
    systems::collision::FallRecord fall;
    OV_TRY(fall.peak, get_f64(c));
    OV_TRY(fall.x, get_f64(c));
    OV_TRY(fall.z, get_f64(c));
    footing.fall = fall;
  }
  return footing;
}

void encode_climber(Bytes& out, const systems::climb::Climber& climber) {
  ov_net::codec::write_tag(out, climber.climb.has_value());
  if (climber.climb) {
    systems::climb::ClimbMove move = *climber.climb;
    out.push_back(static_cast<std::uint8_t>(move.kind.index()));
    FieldWriter writer{out};
    std::visit([&](auto& kind) { fields(writer, kind); }, move.kind);
    put_f64(out, move.time);
    put_f64(out, move.travelled);
    ov_net::codec::write_bool(out, move.crouch_held);
  }
  put_f64(out, climber.wait);
  ov_net::codec::write_bool(out, climber.active);
}

Decoded<systems::climb::Climber> decode_climber(Cursor& c) {
  systems::climb::Climber climber;
  OV_TRY(const bool has_move, ov_net::codec::read_tag(c));
  if (has_move) {
    OV_TRY(const std::uint8_t kind, ov_net::codec::read_u8(c));
    systems::climb::ClimbMove move;
    switch (kind) {
      case 0: move.kind = systems::climb::Vault{}; break;
      case 1: move.kind = systems::climb::Mantle{}; break;
      case 2: move.kind = systems::climb::Ladder{}; break;
      case 3: move.kind = systems::climb::WallClimb{}; break;
      default: return std::unexpected(DecodeError::BadValue);
    }
    FieldReader reader{c};
    if (!std::visit([&](auto& k) { return fields(reader, k); }, move.kind)) return std::unexpected(reader.error);
    OV_TRY(move.time, get_f64(c));
    OV_TRY(move.travelled, get_f64(c));
    OV_TRY(move.crouch_held, ov_net::codec::read_bool(c));
    climber.climb = std::move(move);
  }
  OV_TRY(climber.wait, get_f64(c));
  OV_TRY(climber.active, ov_net::codec::read_bool(c));
  return climber;
}

void encode_wounds(Bytes& out, const belongings::Wounds& wounds) {
  ov_net::codec::write_varint_u32(out, static_cast<std::uint32_t>(wounds.list.size()));
  for (const belongings::Wound& wound : wounds.list) {
    put_f64(out, wound.amount);
    ov_net::codec::write_varint_u32(out, wound.level);
  }
}

Decoded<belongings::Wounds> decode_wounds(Cursor& c) {
  OV_TRY(const std::uint32_t count, ov_net::codec::read_count(c, kMaxWounds));
  // Each wound takes at least nine bytes: a count the message cannot hold is refused before reserving.
  if (std::uint64_t{count} * 9 > c.remaining) return std::unexpected(DecodeError::Truncated);
  belongings::Wounds wounds;
  wounds.list.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    belongings::Wound wound;
    OV_TRY(wound.amount, get_f64(c));
    OV_TRY(wound.level, ov_net::codec::read_varint_u32(c));
    wounds.list.push_back(wound);
  }
  return wounds;
}

void encode_aboard(Bytes& out, const boating::Aboard& aboard) {
  ov_net::codec::write_tag(out, aboard.aboard != 0);
  if (aboard.aboard != 0) ov_net::codec::write_varint_u32(out, aboard.boat);
  out.push_back(aboard.seat);
}

Decoded<boating::Aboard> decode_aboard(Cursor& c) {
  boating::Aboard aboard;
  OV_TRY(aboard.aboard, get_flag(c));
  if (aboard.aboard != 0) {
    OV_TRY(aboard.boat, ov_net::codec::read_varint_u32(c));
  }
  OV_TRY(aboard.seat, ov_net::codec::read_u8(c));
  return aboard;
}

void encode_reins(Bytes& out, const riding::Reins& reins) {
  put_f64(out, reins.slack);
  out.push_back(static_cast<std::uint8_t>(reins.holder.index()));
  if (const auto* rider = std::get_if<riding::HeldByRider>(&reins.holder)) {
    put_u64(out, rider->id);
  } else if (const auto* post = std::get_if<riding::TiedToPost>(&reins.holder)) {
    put_u64(out, post->id);
  }
  for (const std::uint8_t flag : reins.flags) ov_net::codec::write_bool(out, flag != 0);
}

Decoded<riding::Reins> decode_reins(Cursor& c) {
  riding::Reins reins;
  OV_TRY(reins.slack, get_f64(c));
  OV_TRY(const std::uint8_t tag, ov_net::codec::read_u8(c));
  if (tag > 2) return std::unexpected(DecodeError::BadTag);
  if (tag < 2) {
    OV_TRY(const std::uint8_t* at, c.take(8));
    const std::uint64_t id = ov_base::load_u64le(at);
    if (tag == 0) {
      reins.holder = riding::HeldByRider{id};
    } else {
      reins.holder = riding::TiedToPost{id};
    }
  } else {
    reins.holder = riding::Loose{};
  }
  for (std::uint8_t& flag : reins.flags) {
    OV_TRY(flag, get_flag(c));
  }
  return reins;
}

}  // namespace ov_sim::component_wire

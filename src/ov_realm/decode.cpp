#include "ov_realm/decode.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/fatal.hpp"
#include "ov_platform/inflate.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_realm/internal/sections.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace ov_realm::decode {

namespace {

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

// Builds, for each place, the ascending indices of its persons and of its households. The checks have
// made every person's and household's place valid.
void build_place_lists(Realm& realm) {
  realm.places_persons.assign(realm.places.size(), {});
  realm.places_households.assign(realm.places.size(), {});
  for (std::size_t k = 0; k < realm.persons.size(); ++k) {
    realm.places_persons[realm.persons[k].place].push_back(static_cast<std::uint32_t>(k));
  }
  for (std::size_t h = 0; h < realm.households.size(); ++h) {
    realm.places_households[realm.households[h].place].push_back(static_cast<std::uint32_t>(h));
  }
}

// The links that later code indexes without a test and that the rules above leave open: they make a
// broken file fail here, at load, instead of stopping the game later on a job thread.
std::expected<void, std::string> check_unchecked_uses(const Realm& realm) {
  const std::size_t places = realm.places.size();
  // The per-place household lists index by the household's place.
  for (std::size_t h = 0; h < realm.households.size(); ++h) {
    if (realm.households[h].place >= places) {
      return fail(fmt::format("household {}: place {} past the list of {} places", h, realm.households[h].place, places));
    }
  }
  // Travel follows a way node's `first` link into the way graph's nodes. A realm may hold fewer walk
  // records than places and fewer way nodes than way-graph nodes (a missing section leaves its list
  // empty); their users treat the missing ones as absent.
  const std::size_t way_nodes = realm.way_graph.nodes.size();
  for (std::size_t i = 0; i < realm.way_nodes.size(); ++i) {
    if (realm.way_nodes[i].first >= way_nodes) {
      return fail(fmt::format("way node {}: first {} past the list of {} way-graph nodes", i, realm.way_nodes[i].first,
                              way_nodes));
    }
  }
  return {};
}

}  // namespace

std::expected<void, std::string> check_links(const Realm& realm) {
  const std::uint64_t P = realm.places.size();
  const std::uint64_t B = realm.buildings.size();
  const std::uint64_t I = realm.interiors.size();
  const std::uint64_t G = realm.indoor_graphs.size();
  const std::uint64_t N = realm.persons.size();
  const std::uint64_t H = realm.households.size();
  const std::uint64_t T = realm.places_trade.size();

  for (std::size_t i = 0; i < realm.places.size(); ++i) {
    const RealmPlace& p = realm.places[i];
    if (static_cast<std::uint64_t>(p.first_building) + p.building_count > B) {
      return fail(fmt::format("place {}: buildings past the list", i));
    }
  }
  for (std::size_t j = 0; j < realm.buildings.size(); ++j) {
    const RealmBuilding& b = realm.buildings[j];
    if (P > 0 && b.place >= P) return fail(fmt::format("building {}: place {}", j, b.place));
    if (b.interior && *b.interior >= I) return fail(fmt::format("building {}: interior past the list", j));
  }
  if (G != I) return fail(fmt::format("{} indoor graphs for {} interiors", G, I));
  for (std::size_t k = 0; k < realm.persons.size(); ++k) {
    const RealmPerson& p = realm.persons[k];
    if (p.place >= P || p.household >= H) return fail(fmt::format("person {}: place or household past the lists", k));
  }
  for (std::size_t h = 0; h < realm.households.size(); ++h) {
    for (const std::uint32_t m : realm.households[h].members) {
      if (m >= N) return fail(fmt::format("household {}: a member past the list", h));
    }
  }
  if (T > 0) {
    if (T != P) return fail(fmt::format("{} places' trade for {} places", T, P));
    for (std::size_t t = 0; t < realm.places_trade.size(); ++t) {
      for (const RealmShop& shop : realm.places_trade[t].shops) {
        if (shop.keeper >= N || shop.trade_kind > 11) {
          return fail(fmt::format("place {}: a shop's keeper or trade past the lists", t));
        }
      }
    }
  }
  for (std::size_t h = 0; h < realm.herds.size(); ++h) {
    const Herd& herd = realm.herds[h];
    const bool ok = herd.home_place < P && (!herd.option_4 || herd.option_4->place < P) &&
                    (!herd.option_5 || herd.option_5->place < P) &&
                    (herd.household < 0 || static_cast<std::uint64_t>(herd.household) < H) &&
                    (herd.area.empty() || herd.area.size() >= 3);
    if (!ok) return fail(fmt::format("herd {}: a place or household past the lists", h));
  }
  return check_unchecked_uses(realm);
}

namespace {

// The varint at `at` in bytes that the cursor's checked reads have already passed, so it ends within at
// most ten of them; bits past 64 are dropped as the cursor drops them.
std::uint64_t passed_varint(const std::uint8_t*& at) {
  if (*at < 0x80) [[likely]]
    return *at++;
  std::uint64_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const std::uint8_t byte = *at++;
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

// Files both directions of every edge of a checked block in its node's slice: `next[n]` is where node n's
// next neighbour goes. With `kFlags`, each entry also gets its edge's flag. `kUnwrapped`: no difference of
// the block wrapped past 2^64, so every edge leads from a node to a later one.
template <bool kFlags, bool kUnwrapped>
void file_edges(std::span<const std::uint8_t> block, std::uint64_t node_count, unsigned flag_width, std::uint32_t* next,
                std::uint32_t* neighbours, std::uint8_t* flags) {
  const std::uint8_t* at = block.data();
  for (std::uint64_t i = 0; i < node_count; ++i) {
    const std::uint64_t k = passed_varint(at);
    std::uint64_t t = i;
    if constexpr (kUnwrapped) {
      // Every edge of node i goes to a later node, so node i's own place is kept here, not in `next`: a
      // chain of increments through memory would make each edge wait on the last one's store.
      std::uint32_t to_i = next[i];
      for (std::uint64_t e = 0; e < k; ++e) {
        const std::uint64_t v = passed_varint(at);
        t += v >> flag_width;
        const std::uint32_t to_t = next[t]++;
        neighbours[to_i] = static_cast<std::uint32_t>(t);
        neighbours[to_t] = static_cast<std::uint32_t>(i);
        if constexpr (kFlags) {
          const auto flag = static_cast<std::uint8_t>(flag_width == 1 ? (v & 1) : 0);
          flags[to_i] = flag;
          flags[to_t] = flag;
        }
        ++to_i;
      }
      next[i] = to_i;
    } else {
      // A wrapped difference may lead back to node i itself: both places then move through `next`.
      for (std::uint64_t e = 0; e < k; ++e) {
        const std::uint64_t v = passed_varint(at);
        t += v >> flag_width;
        const std::uint32_t to_t = next[t]++;
        const std::uint32_t to_i = next[i]++;
        neighbours[to_i] = static_cast<std::uint32_t>(t);
        neighbours[to_t] = static_cast<std::uint32_t>(i);
        if constexpr (kFlags) {
          const auto flag = static_cast<std::uint8_t>(flag_width == 1 ? (v & 1) : 0);
          flags[to_i] = flag;
          flags[to_t] = flag;
        }
      }
    }
  }
}

// The first pass of `read_adjacency_into`: checks every edge of the block and counts each node's
// neighbours into counts[n + 1]. Sets `wrapped` when a difference wrapped past 2^64 (the only way a node's
// slice can come out unsorted); adds the block's edges to `edge_count`.
template <unsigned kFlagWidth>
ov_base::Status count_edges(read::Cursor& c, std::uint64_t node_count, std::uint32_t* counts,
                            std::uint64_t& edge_count, bool& wrapped) {
  // One-byte varints, most of the block, are read through plain pointers that stay in registers; any other
  // goes to the cursor's checked reads, with the cursor moved to the pointer first and the pointers taken
  // again after, since the read may have waited for more bytes. Read through the cursor alone, each value
  // would wait on the store of the last one's position.
  const std::uint8_t* const base = c.out().data();
  const std::uint8_t* const end = base + c.size();
  const std::uint8_t* at = base + c.position();
  const std::uint8_t* out = base + c.out().size();
  const auto sync = [&] { c.skip_to(static_cast<std::uint64_t>(at - base), static_cast<std::uint64_t>(out - base)); };
  const auto resume = [&] {
    at = base + c.position();
    out = base + c.out().size();
  };
  for (std::uint64_t i = 0; i < node_count; ++i) {
    std::uint64_t k = 0;
    // The count passes `count(1)`'s check when its k elements fit in the bytes after it.
    if (at < out && *at < 0x80 && *at <= static_cast<std::uint64_t>(end - at - 1)) [[likely]] {
      k = *at++;
    } else {
      sync();
      OV_TRY(k, c.count(1));
      resume();
    }
    std::uint64_t t = i;
    for (std::uint64_t e = 0; e < k; ++e) {
      std::uint64_t v = 0;
      if (at < out && *at < 0x80) [[likely]] {
        v = *at++;
      } else {
        sync();
        OV_TRY(v, c.varint());
        resume();
      }
      const std::uint64_t d = v >> kFlagWidth;
      const std::uint64_t from = t;
      t += d;  // wraps modulo 2^64
      if (d == 0 || t >= node_count) [[unlikely]] {
        sync();
        return fail(fmt::format("node {}: edge to {}", i, t));
      }
      wrapped |= t < from;
      ++counts[t + 1];
    }
    // Node i's own count takes all k at once, not one increment through memory an edge.
    counts[i + 1] += static_cast<std::uint32_t>(k);
    edge_count += k;
  }
  sync();
  return {};
}

}  // namespace

ov_base::Status read_adjacency_into(read::Cursor& c, std::uint64_t node_count, unsigned flag_width,
                                    std::vector<std::uint32_t>& offsets, std::vector<std::uint32_t>& neighbours,
                                    std::vector<std::uint8_t>* flags) {
  // Two passes over the block: the first checks every edge and counts each node's neighbours, the second,
  // over the same bytes, files both directions of every edge in its node's slice. Nothing is kept between
  // them but the counts, so a block costs its lists and no list of edges.
  offsets.assign(node_count + 1, 0);
  const read::Cursor block = c;
  std::uint64_t edge_count = 0;
  bool wrapped = false;
  if (flag_width == 1) {
    OV_CHECK(count_edges<1>(c, node_count, offsets.data(), edge_count, wrapped));
  } else {
    OV_CHECK(count_edges<0>(c, node_count, offsets.data(), edge_count, wrapped));
  }
  for (std::uint64_t k = 0; k < node_count; ++k) offsets[k + 1] += offsets[k];
  neighbours.resize(2 * edge_count);
  if (flags != nullptr) flags->resize(2 * edge_count);
  // Listed in file order, a slice gets its lower neighbours first (from earlier nodes, ascending) and then
  // its higher ones (ascending), so it is already sorted; only a difference that wrapped past 2^64 can
  // leave a slice to sort. While filing, offsets[n] is where node n's next neighbour goes; once all are
  // filed it is the end of node n's slice, and moving every entry up one place makes it the start again.
  const std::span<const std::uint8_t> checked = c.read_since(block);
  if (flags != nullptr) {
    if (wrapped) {
      file_edges<true, false>(checked, node_count, flag_width, offsets.data(), neighbours.data(), flags->data());
    } else {
      file_edges<true, true>(checked, node_count, flag_width, offsets.data(), neighbours.data(), flags->data());
    }
  } else if (wrapped) {
    file_edges<false, false>(checked, node_count, flag_width, offsets.data(), neighbours.data(), nullptr);
  } else {
    file_edges<false, true>(checked, node_count, flag_width, offsets.data(), neighbours.data(), nullptr);
  }
  for (std::uint64_t n = node_count; n > 0; --n) offsets[n] = offsets[n - 1];
  offsets[0] = 0;
  if (!wrapped) return {};
  for (std::uint64_t n = 0; n < node_count; ++n) {
    const auto first = neighbours.begin() + offsets[n];
    const auto last = neighbours.begin() + offsets[n + 1];
    if (std::is_sorted(first, last)) continue;
    if (flags == nullptr) {
      std::sort(first, last);
      continue;
    }
    std::vector<std::pair<std::uint32_t, std::uint8_t>> slice;
    for (std::uint32_t k = offsets[n]; k < offsets[n + 1]; ++k) slice.emplace_back(neighbours[k], (*flags)[k]);
    std::sort(slice.begin(), slice.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::uint32_t k = offsets[n], j = 0; k < offsets[n + 1]; ++k, ++j) {
      neighbours[k] = slice[j].first;
      (*flags)[k] = slice[j].second;
    }
  }
  return {};
}

std::expected<Adjacency, std::string> read_adjacency(read::Cursor& c, std::uint64_t node_count, unsigned flag_width) {
  Adjacency out;
  OV_CHECK(read_adjacency_into(c, node_count, flag_width, out.offsets, out.neighbours, &out.flags));
  return out;
}

namespace {

// Sections 5 and 8 at or above this size are read on threads of their own (`SectionsAhead`); section 8's
// graphs in batches of about `kNetsBatchBytes`.
constexpr std::uint64_t kParallelNetsBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t kNetsBatchBytes = std::uint64_t{128} << 10;

// The threads that read a large section 8: up to three, leaving the inflate and the reading in order theirs.
unsigned nets_workers() { return std::min(ov_platform::jobs::workers(), 3u); }

// The large sections read on threads of their own, each found as soon as its frame is out, so that they
// are read while the sections before them are still being read in order: section 5 (the interiors) on one
// thread, section 8 (the walk graphs) on several (`internal::NetsReading`).
class SectionsAhead {
 public:
  SectionsAhead(std::span<const std::uint8_t> body, const ov_platform::inflate::Progress* inflating)
      : body_(body), inflating_(inflating), finder_([this] { find(); }) {}
  SectionsAhead(const SectionsAhead&) = delete;
  SectionsAhead& operator=(const SectionsAhead&) = delete;
  ~SectionsAhead() {
    if (finder_.joinable()) finder_.join();
  }

  // Whether the section `tag` whose payload starts at `start` is read here; waits for the finder to walk
  // past that frame's head.
  bool reads(std::uint8_t tag, std::uint64_t start) {
    for (std::uint64_t walked = walked_.load(std::memory_order_acquire); walked <= start;
         walked = walked_.load(std::memory_order_acquire)) {
      walked_.wait(walked, std::memory_order_acquire);
    }
    const Ahead* ahead = of(tag);
    return ahead != nullptr && ahead->found && ahead->start == start;
  }

  // Waits for every reading. Then, for each section read here, in file order: its outcome, and the bytes
  // of its payload left unread.
  struct Outcome {
    std::uint8_t tag;
    std::uint64_t start;
    ov_base::Status status;
    std::uint64_t left;
  };
  std::vector<Outcome> finish() {
    finder_.join();
    if (interiors_reader_.joinable()) interiors_reader_.join();
    std::vector<Outcome> out;
    if (interiors_.found) out.push_back({5, interiors_.start, std::move(interiors_status_), interiors_left_});
    if (nets_.found) {
      Outcome o{8, nets_.start, std::move(nets_started_), 0};
      if (nets_reading_started_) {
        std::uint64_t end = 0;
        auto done = nets_reading_.finish(end);
        if (o.status) o.status = std::move(done);
        o.left = nets_.size - end;
      }
      out.push_back(std::move(o));
    }
    if (out.size() == 2 && out[1].start < out[0].start) std::swap(out[0], out[1]);
    return out;
  }

  // The sections' contents, moved into the record once read.
  Realm read;

 private:
  struct Ahead {
    bool found = false;
    std::uint64_t start = 0;
    std::uint64_t size = 0;
  };
  static constexpr std::uint64_t kFrameHead = 11;  // a tag byte and a varint of at most ten bytes
  static constexpr std::uint64_t kDone = ~std::uint64_t{0};

  Ahead* of(std::uint8_t tag) { return tag == 5 ? &interiors_ : tag == 8 ? &nets_ : nullptr; }

  read::Cursor cursor(std::span<const std::uint8_t> payload, std::uint64_t strings, std::uint64_t start) const {
    return inflating_ == nullptr ? read::Cursor(payload, strings) : read::Cursor(payload, strings, inflating_, start);
  }

  // Walks the frames as the reading in order does, waiting for each head, until both sections are found;
  // stops early at anything the reading in order refuses. `walked_` tells how far it has decided.
  void find() {
    std::uint64_t strings = 0;  // the strings a section may name: those of a string table before it
    read::Cursor frame(body_, 0);
    while (frame.left() > 0 && !(interiors_.found && nets_.found)) {
      const std::uint64_t head = std::min<std::uint64_t>(frame.position() + kFrameHead, body_.size());
      if (inflating_ != nullptr && inflating_->wait_for(head) < head) break;
      const auto tag = frame.u8();
      if (!tag) break;
      const auto length = frame.varint();
      if (!length || *length > frame.left()) break;
      const std::uint64_t start = frame.position();
      const auto payload = frame.take(*length);
      if (!payload) break;
      if (*tag == 1) {
        // A table that reads gives as many strings as its count says; one that fails ends the reading
        // in order there, and nothing read here counts.
        read::Cursor c = cursor(*payload, 0, start);
        strings = c.count(1).value_or(0);
      }
      Ahead* ahead = of(*tag);
      const bool take = ahead != nullptr && !ahead->found && *length >= kParallelNetsBytes;
      if (take) *ahead = {true, start, *length};
      // Decided up to here: the reading in order need not wait for the readings started below.
      walked_.store(frame.position(), std::memory_order_release);
      walked_.notify_all();
      if (take) {
        if (*tag == 5) {
          interiors_reader_ = std::thread([this, c = cursor(*payload, strings, start)]() mutable {
            interiors_status_ = internal::read_section(5, c, read);
            interiors_left_ = c.left();
          });
        } else {
          // Section 8 holds no names.
          read::Cursor c = cursor(*payload, 0, start);
          nets_started_ = nets_reading_.start(c, read.nets, nets_workers(), kNetsBatchBytes);
          nets_reading_started_ = nets_started_.has_value();
        }
      }
    }
    walked_.store(kDone, std::memory_order_release);
    walked_.notify_all();
  }

  std::span<const std::uint8_t> body_;
  const ov_platform::inflate::Progress* inflating_;
  Ahead interiors_;
  ov_base::Status interiors_status_;
  std::uint64_t interiors_left_ = 0;
  std::thread interiors_reader_;
  Ahead nets_;
  internal::NetsReading nets_reading_;
  ov_base::Status nets_started_;
  bool nets_reading_started_ = false;
  std::atomic<std::uint64_t> walked_{0};
  std::thread finder_;  // last: it starts once the others are made
};

// The frames of the body in order, each section read by its reader; a section that `ahead` reads is
// passed over, and `passed` gets the start of its payload.
ov_base::Status read_frames(std::span<const std::uint8_t> body, const ov_platform::inflate::Progress* inflating,
                            bool& short_body, Realm& realm, SectionsAhead* ahead, std::vector<std::uint64_t>& passed) {
  auto have = [&](std::uint64_t end) {
    if (inflating == nullptr) return true;
    end = std::min<std::uint64_t>(end, body.size());
    if (inflating->wait_for(end) >= end) return true;
    short_body = true;
    return false;
  };
  constexpr std::uint64_t kFrameHead = 11;  // a tag byte and a varint of at most ten bytes
  std::array<bool, 256> seen{};
  read::Cursor frame(body, 0);
  while (frame.left() > 0) {
    if (!have(frame.position() + kFrameHead)) return {};
    OV_TRY(const std::uint8_t tag, frame.u8());
    OV_TRY(const std::uint64_t length, frame.varint());
    if (length > frame.left()) return frame.truncated(frame.position());
    // The frame cursor holds the whole body (it waits for nothing): taking the payload reads none of it.
    const std::uint64_t start = frame.position();
    OV_TRY(const auto payload, frame.take(length));
    if (seen[tag]) return fail(fmt::format("section {} twice", tag));
    seen[tag] = true;
    if (tag < 1 || tag > 23) continue;
    if ((tag == 5 || tag == 8) && ahead != nullptr && ahead->reads(tag, start)) {
      // Its outcome is taken after the sections that follow it (`read_sections`).
      passed.push_back(start);
      continue;
    }
    read::Cursor c = inflating == nullptr ? read::Cursor(payload, realm.strings.size())
                                          : read::Cursor(payload, realm.strings.size(), inflating, start);
    if (auto done = internal::read_section(tag, c, realm); !done) {
      // A read may have failed for want of bytes the inflate never gave: then its outcome is the one to give.
      if (inflating != nullptr && inflating->wait_for(body.size()) < body.size()) {
        short_body = true;
        return {};
      }
      return fail(fmt::format("section {}: {}", tag, done.error()));
    }
    if (c.left() > 0) return fail(fmt::format("section {}: {} bytes left over", tag, c.left()));
  }
  return {};
}

// Reads the sections of `body` into `realm`. With `inflating`, the body is still being inflated on another
// thread: a section is read while its bytes arrive, each read waiting for its own, and `short_body` is set,
// ending the reading, when the inflate finished before reaching them (its own outcome is then the error to
// give).
ov_base::Status read_sections(std::span<const std::uint8_t> body, const ov_platform::inflate::Progress* inflating,
                              bool& short_body, Realm& realm) {
  std::vector<std::uint64_t> passed;
  if (body.size() < kParallelNetsBytes) return read_frames(body, inflating, short_body, realm, nullptr, passed);
  SectionsAhead ahead(body, inflating);
  ov_base::Status later = read_frames(body, inflating, short_body, realm, &ahead, passed);
  // The sections read ahead that the reading in order passed over come before every section it read after
  // them, so the first of them to fail, in file order, gives the outcome. Those it never reached count for
  // nothing.
  for (SectionsAhead::Outcome& o : ahead.finish()) {
    if (std::find(passed.begin(), passed.end(), o.start) == passed.end()) continue;
    if (!o.status) {
      if (inflating != nullptr && inflating->wait_for(body.size()) < body.size()) {
        short_body = true;
        return {};
      }
      return fail(fmt::format("section {}: {}", o.tag, o.status.error()));
    }
    if (o.left > 0) return fail(fmt::format("section {}: {} bytes left over", o.tag, o.left));
    if (o.tag == 5) realm.interiors = std::move(ahead.read.interiors);
    if (o.tag == 8) realm.nets = std::move(ahead.read.nets);
  }
  return later;
}

std::unexpected<std::string> wrong_size(std::uint64_t produced, std::uint32_t declared) {
  return fail(fmt::format("body is {} bytes, the header says {}", produced, declared));
}

}  // namespace

namespace {

// `decode_realm` of `file`; with `owned`, the vector that holds `file`, which the record then keeps as its
// copy of the file instead of making one.
std::expected<Realm, std::string> decode(std::span<const std::uint8_t> file, std::vector<std::uint8_t>* owned) {
  const auto keep_file = [&] {
    return owned != nullptr ? std::make_shared<const std::vector<std::uint8_t>>(std::move(*owned))
                            : std::make_shared<const std::vector<std::uint8_t>>(file.begin(), file.end());
  };
  constexpr std::array<std::uint8_t, 4> kMagic = {'O', 'V', 'R', 'M'};
  if (file.size() < 16 || !std::equal(kMagic.begin(), kMagic.end(), file.begin())) {
    return fail("not a realm file (no OVRM)");
  }
  const std::uint16_t version = ov_base::load_u16le(file.data() + 4);
  if (version != 1) return fail(fmt::format("version {}: this reads up to {}", version, 1));
  const std::uint32_t declared = ov_base::load_u32le(file.data() + 8);
  if (declared > kMaxBodySize) return fail(fmt::format("body of {} bytes: too large", declared));
  const std::span<const std::uint8_t> stream = file.subspan(16);

  Realm realm;
  bool short_body = false;
  ov_base::Status sections;
  if (declared <= ov_platform::inflate::most_output(stream.size())) {
    // The sections are read while the rest of the body is still being inflated on a thread of its own,
    // so the decode costs little more than the inflate. The outcome is the one of inflating first and
    // reading after: a failed or short inflate is the error whatever the reading found.
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(declared);
    const std::span<std::uint8_t> body(buffer.get(), declared);
    ov_platform::inflate::Progress progress;
    std::expected<std::uint64_t, std::string> inflated;
    {
      // Once the body is out, the inflating thread also makes the realm's copy of the file (when it has to
      // copy), which the reading thread would otherwise make after its last section.
      std::jthread inflater([&] {
        inflated = ov_platform::inflate::inflate_raw_into(stream, body, &progress);
        if (inflated && owned == nullptr) realm.file_bytes = keep_file();
      });
      sections = read_sections(body, &progress, short_body, realm);
    }
    if (!inflated) return fail("inflating: " + inflated.error());
    if (*inflated != declared) return wrong_size(*inflated, declared);
  } else {
    // A header that declares more than the stream could give: inflate first, for the texts of that case.
    auto body = ov_platform::inflate::inflate_raw(stream, declared);
    if (!body) return fail("inflating: " + body.error());
    if (body->size() != declared) return wrong_size(body->size(), declared);
    sections = read_sections(*body, nullptr, short_body, realm);
  }
  if (!sections) return std::unexpected(std::move(sections).error());
  if (short_body) ov_base::fatal("realm body read past its inflated bytes");

  OV_CHECK(check_links(realm));
  build_place_lists(realm);
  if (realm.file_bytes == nullptr) realm.file_bytes = keep_file();
  return realm;
}

}  // namespace

std::expected<Realm, std::string> decode_realm(std::span<const std::uint8_t> file) { return decode(file, nullptr); }

std::expected<Realm, std::string> decode_realm(std::vector<std::uint8_t>&& file) {
  std::vector<std::uint8_t> owned = std::move(file);
  return decode(owned, &owned);
}

}  // namespace ov_realm::decode

// The reading of section 8, the places' walk graphs, on several threads. The section is most of a large
// realm's body, and its graphs are read far slower than the inflate gives their bytes, so one thread alone
// would finish long after the inflate. Finding where a graph ends takes only its counts: the calling thread
// does that as the bytes arrive, and worker threads read the graphs found, batch by batch.
#include "ov_realm/internal/sections.hpp"

#include "ov_base/bytes.hpp"

#include <bit>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace ov_realm::internal {

using read::Cursor;

namespace {

// A list count as `Cursor::count` reads and checks it; false when it fails.
bool skim_count(Cursor& c, std::uint64_t min_size, std::uint64_t& n) {
  if (c.quick_count(min_size, n)) [[likely]]
    return true;
  const auto counted = c.count(min_size);
  if (!counted) return false;
  n = *counted;
  return true;
}

// A path: its count, then two varints a point.
bool skim_path(Cursor& c) {
  std::uint64_t n = 0;
  return skim_count(c, 2, n) && c.skip_varints(2 * n);
}

// Moves past one graph as `read_net` would read it, when its counts read and pass their checks; false
// otherwise, the cursor then anywhere.
bool skim_net(Cursor& c) {
  std::uint64_t nodes = 0;
  if (!skim_count(c, 2, nodes) || !c.skip_varints(2 * nodes)) return false;
  for (std::uint64_t i = 0; i < nodes; ++i) {
    std::uint64_t k = 0;
    if (!skim_count(c, 1, k) || !c.skip_varints(k)) return false;
  }
  std::uint64_t lines = 0;
  if (!skim_count(c, 1, lines)) return false;
  for (std::uint64_t i = 0; i < lines; ++i) {
    if (!skim_path(c)) return false;
  }
  return c.skip_varints(2);
}

// The same skimming over bytes all out, `at` to `stop`, for a payload ending at `end`: plain pointers and
// no waiting. False, `at` then anywhere, when a count fails or the graph would reach the last eight bytes
// out: the cursor's skimming then decides.
class QuickSkim {
 public:
  QuickSkim(const std::uint8_t* at, const std::uint8_t* stop, const std::uint8_t* end) : at_(at), stop_(stop), end_(end) {}
  const std::uint8_t* at() const { return at_; }

  bool net() {
    std::uint64_t nodes = 0;
    if (!count(2, nodes) || !skip(2 * nodes)) return false;
    for (std::uint64_t i = 0; i < nodes;) {
      const std::uint64_t passed = short_nodes(nodes - i);
      if (passed > 0) [[likely]] {
        i += passed;
        continue;
      }
      std::uint64_t k = 0;
      if (!count(1, k) || !skip(k)) return false;
      ++i;
    }
    std::uint64_t lines = 0;
    if (!count(1, lines)) return false;
    for (std::uint64_t i = 0; i < lines; ++i) {
      std::uint64_t n = 0;
      if (!count(2, n) || !skip(2 * n)) return false;
    }
    return skip(2);
  }

 private:
  bool count(std::uint64_t min_size, std::uint64_t& n) {
    if (stop_ - at_ < 8) return false;
    if (*at_ < 0x80) [[likely]] {
      n = *at_++;
    } else {
      const ov_base::ShortVarint v = ov_base::load_short_varint(at_);
      if (v.length == 0) return false;
      at_ += v.length;
      n = v.value;
    }
    // As `Cursor::count` checks it. A short varint holds at most 56 bits, so the product cannot wrap.
    return n * min_size <= static_cast<std::uint64_t>(end_ - at_);
  }
  // Moves past up to `most` nodes of the adjacency block that lie whole in the next eight bytes with their
  // count and their k neighbours' differences all one-byte varints, and returns how many: most nodes are,
  // and a word then takes two or three of them with one load. Each count passes its check as `count(1, k)`
  // does, since the k bytes after it are out. None, having moved nothing, leaves the next node to `count`
  // and `skip`.
  std::uint64_t short_nodes(std::uint64_t most) {
    if (stop_ - at_ < 8) return 0;
    const std::uint64_t word = ov_base::load_u64le(at_);
    // The word's bytes before its first one with the high bit set: all eight when there is none.
    const std::uint64_t high = word & 0x8080808080808080ull;
    const unsigned usable = high == 0 ? 8 : static_cast<unsigned>(std::countr_zero(high)) >> 3;
    unsigned used = 0;
    std::uint64_t passed = 0;
    while (passed < most && used < usable) {
      const unsigned k = static_cast<unsigned>(word >> (8 * used)) & 0xFF;
      if (used + 1 + k > usable) break;
      used += 1 + k;
      ++passed;
    }
    at_ += used;
    return passed;
  }
  bool skip(std::uint64_t n) {
    while (n > 0) {
      if (stop_ - at_ < 8) return false;
      at_ += read::skip_varints_in_word(at_, n);
    }
    return true;
  }

  const std::uint8_t* at_;
  const std::uint8_t* stop_;
  const std::uint8_t* end_;
};

}  // namespace

bool find_net_end(Cursor& c) {
  const std::span<const std::uint8_t> out = c.out();
  QuickSkim quick(out.data() + c.position(), out.data() + out.size(), out.data() + c.size());
  if (quick.net()) {
    c.skip_to(static_cast<std::uint64_t>(quick.at() - out.data()), out.size());
    return true;
  }
  // At the last bytes out: wait for more, then skim with the cursor's checked reads.
  constexpr std::uint64_t kWaitAhead = 64 << 10;
  c.wait_ahead(kWaitAhead);
  Cursor ahead = c;
  if (!skim_net(ahead)) return false;
  c = ahead;
  return true;
}

struct NetsReading::Shared {
  // Graphs [first, first + count) of the list, found between `start` and `end` of the payload.
  struct Batch {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    Status outcome;
    bool ends_elsewhere = false;  // read without a failure, but not to `end`
  };

  Cursor origin;  // at the payload's start
  std::vector<RealmNet>* nets = nullptr;
  std::mutex mutex;
  std::condition_variable more;
  std::deque<Batch> batches;  // grows at the back only, so a batch taken stays where it is
  std::size_t published = 0;
  std::size_t taken = 0;
  bool closed = false;
  std::vector<std::jthread> workers;
  // The graphs read on the calling thread, from the first that could not be skimmed.
  std::uint64_t tail_first = 0;
  Status tail_outcome;
  std::uint64_t tail_end = 0;

  explicit Shared(const Cursor& c) : origin(c) {}

  void work() {
    for (;;) {
      Batch* taking = nullptr;
      {
        std::unique_lock lock(mutex);
        more.wait(lock, [&] { return taken < published || closed; });
        if (taken == published) return;
        taking = &batches[taken++];
      }
      Batch& batch = *taking;
      Cursor c = origin;
      c.skip_to(batch.start, batch.end);
      for (std::uint64_t k = batch.first; k < batch.first + batch.count; ++k) {
        batch.outcome = read_net(c, (*nets)[k]);
        if (!batch.outcome) break;
      }
      batch.ends_elsewhere = batch.outcome && c.position() != batch.end;
    }
  }

  void publish(const Batch& batch) {
    {
      std::lock_guard lock(mutex);
      batches.push_back(batch);
      ++published;
    }
    more.notify_one();
  }

  void close() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    more.notify_all();
  }
};

NetsReading::NetsReading() = default;

NetsReading::~NetsReading() {
  if (shared_ != nullptr) {
    shared_->close();
    shared_->workers.clear();
  }
}

Status NetsReading::start(Cursor& c, std::vector<RealmNet>& nets, unsigned workers, std::uint64_t batch_bytes) {
  OV_TRY(const std::uint64_t count, c.count(4));
  shared_ = std::make_unique<Shared>(c);
  Shared& s = *shared_;
  s.origin.skip_to(0, 0);
  s.nets = &nets;
  nets = std::vector<RealmNet>(count);
  for (unsigned w = 0; w < std::max(workers, 1u); ++w) s.workers.emplace_back([&s] { s.work(); });

  Shared::Batch batch{.first = 0, .count = 0, .start = c.position(), .end = c.position(), .outcome = {}};
  std::uint64_t k = 0;
  for (; k < count; ++k) {
    if (!find_net_end(c)) break;
    ++batch.count;
    batch.end = c.position();
    if (batch.end - batch.start >= batch_bytes) {
      s.publish(batch);
      batch = {.first = k + 1, .count = 0, .start = batch.end, .end = batch.end, .outcome = {}};
    }
  }
  if (batch.count > 0) s.publish(batch);
  s.close();
  // The graphs past the last one found are read here, in order, as `read_nets` reads them: the first of
  // them gives the error their skimming met.
  s.tail_first = k;
  for (; k < count; ++k) {
    s.tail_outcome = read_net(c, nets[k]);
    if (!s.tail_outcome) break;
  }
  s.tail_end = c.position();
  return {};
}

Status NetsReading::finish(std::uint64_t& end) {
  Shared& s = *shared_;
  s.workers.clear();  // joins them
  // The batches in list order: the first failure is the one a reading in order meets first.
  for (const Shared::Batch& batch : s.batches) {
    if (!batch.outcome) return batch.outcome;
    if (batch.ends_elsewhere) {
      // The skimming and the reading disagreed on a graph's end: read the section again in order.
      Cursor c = s.origin;
      Realm realm;
      Status again = read_nets(c, realm);
      *s.nets = std::move(realm.nets);
      end = c.position();
      return again;
    }
  }
  end = s.tail_end;
  return s.tail_outcome;
}

}  // namespace ov_realm::internal

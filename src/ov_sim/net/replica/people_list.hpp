// This file defines how a snapshot state holds its people and their route points so that the states of the
// replica's ring share what did not change between them: `PeopleList`, the people, each record held once (in a
// `PersonStore`) by every state in which it is the same, and `RouteRuns`, the route points as runs of shared
// point buffers, each route sent held once by every state whose people keep it. Both keep their items in small
// shared pages (shared_pages.hpp). A state's lists are written once, by the people section's decode
// (`PeopleWriter`, `carry_forward`), and never changed after: a later state that changes a person writes a
// record and a page of its own and leaves the earlier state's as they were. A host that changes people all over
// the list therefore costs the ring a record and a page share per person changed, never a copy of the list.
//
// The points of a state read as one list, the runs laid end to end, and each person's points lie where those
// of the people before it end: a person's first point is the sum of the point counts before it. That is the
// layout the people section describes (one point list, each person one contiguous run); only its storage is
// shared. `RouteRuns::get` gives the list as one copy (tests and tools); readers in play walk the runs in
// place (`RunReader`).
#pragma once

#include "ov_sim/net/replica/helpers.hpp"
#include "ov_sim/net/replica/shared_pages.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ov_sim::net::replica {

// The person records that the people lists of related states (a state and those decoded from it) hold, each
// record once however many lists hold it. A record is counted by the pages that list it and its slot is used
// again once none does. The counts sit apart from the records, so that a list that takes over a page of
// another's (copying the page around one changed person) counts its records without reading them.
//
// Counted without atomics: lists are copied, written and dropped only by the thread that applies snapshots
// (readers elsewhere read them in place, never copy them).
class PersonStore {
 public:
  PersonStore() = default;
  PersonStore(const PersonStore&) = delete;
  PersonStore& operator=(const PersonStore&) = delete;

  // A slot holding `record`, counted by no one yet.
  std::uint32_t add(const PersonRecord& record);
  const PersonRecord& at(std::uint32_t slot) const { return (*chunks_[slot / kChunk])[slot % kChunk]; }
  void retain(std::uint32_t slot) { ++counts_[slot]; }
  void release(std::uint32_t slot) {
    if (--counts_[slot] == 0) free_.push_back(slot);
  }
  // The bytes the store holds: every slot it ever made (slots are used again, not freed) and their counts.
  std::size_t bytes() const;

 private:
  static constexpr std::size_t kChunk = 1024;  // records per block of storage: 120 kB

  std::vector<std::unique_ptr<std::array<PersonRecord, kChunk>>> chunks_;  // never moved once made
  std::vector<std::uint32_t> counts_;                                      // per slot: the pages that list it
  std::vector<std::uint32_t> free_;                                        // slots no page lists
};

// A person as a page of people lists it: a counted slot of a `PersonStore`, with the person's id and point
// count beside it (a list is walked by these without reading the records). Its `first_point` is 0 in the
// store: a list gives the person's first point from its place.
class PersonSlot {
 public:
  PersonSlot() = default;
  PersonSlot(PersonStore& store, std::uint32_t slot)
      : store_(&store), slot_(slot), id_(store.at(slot).id), point_count_(store.at(slot).point_count) {
    store_->retain(slot_);
  }
  PersonSlot(const PersonSlot& other)
      : store_(other.store_), slot_(other.slot_), id_(other.id_), point_count_(other.point_count_) {
    if (store_ != nullptr) store_->retain(slot_);
  }
  PersonSlot& operator=(const PersonSlot& other) {
    if (other.store_ != nullptr) other.store_->retain(other.slot_);
    if (store_ != nullptr) store_->release(slot_);
    store_ = other.store_;
    slot_ = other.slot_;
    id_ = other.id_;
    point_count_ = other.point_count_;
    return *this;
  }
  PersonSlot(PersonSlot&& other) noexcept
      : store_(std::exchange(other.store_, nullptr)),
        slot_(other.slot_),
        id_(other.id_),
        point_count_(other.point_count_) {}
  PersonSlot& operator=(PersonSlot&& other) noexcept {
    if (this != &other) {
      if (store_ != nullptr) store_->release(slot_);
      store_ = std::exchange(other.store_, nullptr);
      slot_ = other.slot_;
      id_ = other.id_;
      point_count_ = other.point_count_;
    }
    return *this;
  }
  ~PersonSlot() {
    if (store_ != nullptr) store_->release(slot_);
  }

  const PersonRecord& record() const { return store_->at(slot_); }
  std::uint32_t id() const { return id_; }
  std::uint32_t point_count() const { return point_count_; }
  // Whether both list the same record (not merely an equal one).
  friend bool same_record(const PersonSlot& a, const PersonSlot& b) {
    return a.store_ == b.store_ && a.slot_ == b.slot_;
  }

 private:
  PersonStore* store_ = nullptr;  // borrowed: every list holding a page of slots holds the store too
  std::uint32_t slot_ = 0;
  std::uint32_t id_ = 0;
  std::uint32_t point_count_ = 0;
};
struct PersonPointCount {
  std::uint64_t operator()(const PersonSlot& person) const { return person.point_count(); }
};
using PeoplePages = SharedPages<PersonSlot, PersonPointCount>;

// A state's people, ascending by id, read as records. A record read from the list carries its first point
// (the point counts of the people before it added up).
class PeopleList {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using iterator_concept = std::forward_iterator_tag;
    using value_type = PersonRecord;
    using difference_type = std::ptrdiff_t;
    using reference = PersonRecord;

    Iterator() = default;
    PersonRecord operator*() const;
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator was = *this;
      ++*this;
      return was;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

   private:
    friend class PeopleList;
    Iterator(const PeoplePages* pages, std::size_t index);

    const PeoplePages* pages_ = nullptr;  // borrowed from the list for the iterator's life
    std::size_t index_ = 0;
    std::size_t page_ = 0;
    std::size_t item_ = 0;
    std::uint64_t first_point_ = 0;
  };
  using iterator = Iterator;
  using const_iterator = Iterator;
  using value_type = PersonRecord;

  PeopleList() = default;
  PeopleList(const PeopleList&) = default;
  PeopleList(PeopleList&&) noexcept = default;
  ~PeopleList() = default;
  // The pages go before the store: the pages given up still release their slots into the store they list.
  PeopleList& operator=(const PeopleList& other) {
    if (this != &other) {
      pages_ = other.pages_;
      store_ = other.store_;
    }
    return *this;
  }
  PeopleList& operator=(PeopleList&& other) noexcept {
    if (this != &other) {
      pages_ = std::move(other.pages_);
      store_ = std::move(other.store_);
    }
    return *this;
  }

  std::size_t size() const { return pages_.size(); }
  bool empty() const { return pages_.empty(); }
  // Person `i` (below `size()`), with its first point.
  PersonRecord operator[](std::size_t i) const;
  PersonRecord front() const { return (*this)[0]; }
  Iterator begin() const { return {&pages_, 0}; }
  Iterator end() const { return {&pages_, pages_.size()}; }
  // The point counts of all the people added up.
  std::uint64_t point_total() const { return pages_.weight(); }

  void clear() { pages_.clear(); }
  // Appends a copy of `person` (set-ups and tests); its `first_point` is not kept: it follows from the people
  // before it.
  void push_back(const PersonRecord& person);
  // The list of `people` (set-ups and tests), their first points likewise.
  PeopleList& operator=(const std::vector<PersonRecord>& people);

  // The people's pages, for the decode that writes them and the readers that walk them.
  const PeoplePages& pages() const { return pages_; }
  PeoplePages& pages() { return pages_; }
  // The store of the list's records; null before the list first held a person.
  const std::shared_ptr<PersonStore>& store() const { return store_; }
  // Empties the list and makes `store` its store from now on (a new one when null and the list has none):
  // a list decoded from another takes that one's, so that it can list the same records.
  void restart(const std::shared_ptr<PersonStore>& store);

  friend bool operator==(const PeopleList& a, const std::vector<PersonRecord>& b);

 private:
  std::shared_ptr<PersonStore> store_;  // declared before the pages: they let go of their slots first
  PeoplePages pages_;
};

// A run of route points: `count` points of a shared buffer from index `first` on (count at least 1). A route a
// snapshot sends is one buffer of its own, so a run is a whole buffer except in states built by hand.
struct RouteRun {
  std::shared_ptr<const RoutePoints> points;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};
struct RunLength {
  std::uint64_t operator()(const RouteRun& run) const { return run.count; }
};
using RunPages = SharedPages<RouteRun, RunLength>;

// A state's route points: runs read one after the other as one list.
class RouteRuns {
 public:
  // The number of points.
  std::size_t size() const { return static_cast<std::size_t>(runs_.weight()); }
  // The points as one list: a copy, for tests and tools (readers in play take runs with `RunReader`).
  RoutePoints get() const;
  void clear() { runs_.clear(); }
  // Holds a copy of `points` as one run (set-ups and tests).
  void assign(RoutePoints points);

  const RunPages& pages() const { return runs_; }
  RunPages& pages() { return runs_; }

 private:
  RunPages runs_;
};

// The points of one person's run: ground positions in metres and one height per point (NaN for none).
struct RunSpans {
  std::span<const systems::people::path::Point> xz;
  std::span<const double> heights;
};

// Gives the people's runs of a state's points in order, in place. A person whose points do not lie within
// one run of the list (past its end, which only a state built by hand can hold) has none to give.
class RunReader {
 public:
  explicit RunReader(const RouteRuns& runs) : walk_(runs.pages()) {}
  // The points [first, first + count), where `first` is not below that of the previous call; an empty run for
  // count 0.
  std::optional<RunSpans> take(std::uint64_t first, std::uint64_t count);

 private:
  RunPages::Walk walk_;
};

// Walks the baseline's people in order, with each one's first point (`position`).
using PeopleCursor = PeoplePages::Walk;

// Writes the people of a new state and their route points, in order, sharing what the baseline's lists hold:
// a person carried unchanged is the baseline's record, a page of people carried whole is the baseline's page,
// and the points of carried people are the baseline's runs (and pages of runs where whole ones are kept).
// Baseline points wait as one range [range_begin_, range_end_) while the people taking them follow each
// other, and are appended when something else must follow them. The lists start empty.
class PeopleWriter {
 public:
  PeopleWriter(PeopleList& people, RouteRuns& points, const PeopleList& prev_people, const RouteRuns& prev_points);

  std::size_t people_written() const { return people_.size(); }
  std::uint64_t points_written() const;
  std::uint64_t prev_point_total() const { return prev_.size(); }

  // Appends a page of the baseline's people whole, with their points: the baseline's from `start` on.
  void carry_page(const PeoplePages::PagePtr& page, std::uint64_t start);
  // Appends the baseline's people [from, to) of `page` as they are, with the baseline's points from `start` on.
  void carry(const PeoplePages::Page& page, std::size_t from, std::size_t to, std::uint64_t start);
  // Appends `person` without points.
  void push_without_points(PersonRecord person);
  // Appends `person` with the baseline's points [start, start + point_count), which the caller checked lie
  // within the baseline's list; `same` is the baseline's record of the person, kept when nothing changed.
  void push_with_baseline_run(const PersonRecord& person, std::uint64_t start, const PersonSlot& same);
  // A new route: `begin_route` gives the buffer its points go into (room for `count`); `push_with_route`
  // appends `person` with the points written there as its run.
  RoutePoints& begin_route(std::uint32_t count);
  void push_with_route(PersonRecord person);
  // Appends what waits and ends the writing.
  void finish();

 private:
  void take_range(std::uint64_t start, std::uint64_t count);
  void flush_range();
  void push_person(PersonRecord person, const PersonSlot* same);

  PeopleList& people_;
  RouteRuns& points_;
  const RouteRuns& prev_;
  RunPages::Walk prev_runs_;       // the baseline's runs, at or before the waiting range
  std::uint64_t range_begin_ = 0;  // the waiting baseline points
  std::uint64_t range_end_ = 0;
  std::shared_ptr<RoutePoints> route_;  // the route being written
};

// Copies baseline people from `prev` into `out`, with their points, in id order, dropping those whose id
// `removed` names. A bounded call stops at the first person whose id is at least `bound` and leaves it as
// `prev`'s look-ahead; an unbounded call copies all the rest. A baseline person whose run reaches past the
// baseline's points is carried without points.
void carry_forward(RemovedCursor& removed, PeopleWriter& out, PeopleCursor& prev, bool bounded, std::uint32_t bound);

// Counts the bytes that lists hold, each page, store and route buffer once however many lists share it: the
// measure of what the replica's ring keeps (`held_bytes` in replica.hpp). Counts the objects' own sizes, their
// vectors' capacities and the counts beside each shared object, not what the allocator adds to each block.
// Only the total comes out of the set of objects seen, so its order does not matter.
class HeldBytes {
 public:
  void add(const PeopleList& people);
  void add(const RouteRuns& runs);
  void add_bytes(std::size_t bytes) { total_ += bytes; }
  std::size_t total() const { return total_; }

 private:
  bool first_sight(const void* object) { return seen_.insert(object).second; }

  std::unordered_set<const void*> seen_;
  std::size_t total_ = 0;
};

}  // namespace ov_sim::net::replica

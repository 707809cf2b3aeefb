/*
 * Keeps a snapshot's people and their route points in pages that later snapshots can share, and
 * builds a new snapshot's lists out of its baseline's. A person's record lies in a store slot
 * without the place of its points, which is worked out on reading from the point counts before it.
 * The writer takes people in order, gathers neighbouring baseline points into one pending range
 * and copies or shares them when that range breaks off. Its `finish` has to come last, as it
 * writes the range still pending and seals both lists.
 */
#include "ov_sim/net/replica/people_list.hpp"

#include "ov_base/fatal.hpp"

#include <algorithm>
#include <utility>

namespace ov_sim::net::replica {

namespace {

// The counts a shared object's block carries beside the object (`std::make_shared`).
constexpr std::size_t kSharedCounts = 16;

// The same stored person can stand behind different numbers of points in different lists, so the
// place is filled into a copy. People with 2, 3 and 4 points start at 0, 2 and 5.
PersonRecord with_first_point(const PersonRecord& held, std::uint64_t first_point) {
  PersonRecord person = held;
  person.first_point = static_cast<std::uint32_t>(first_point);
  return person;
}

}  // namespace

// Takes the slot freed last, or else a new one at the end. The slot's count is not raised here;
// callers wrap the returned slot in a `PersonSlot`.
std::uint32_t PersonStore::add(const PersonRecord& record) {
  std::uint32_t slot = 0;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(counts_.size());
    // A multiple of `kChunk` is the first slot of a chunk not yet made. Chunks are allocated one
    // by one, so records stay where they are when the list of chunks grows.
    if (slot % kChunk == 0) chunks_.push_back(std::make_unique<std::array<PersonRecord, kChunk>>());
    counts_.push_back(0);
  }
  PersonRecord& held = (*chunks_[slot / kChunk])[slot % kChunk];
  held = record;
  // Zeroed so that the place of the points plays no part when `push_person` compares records.
  held.first_point = 0;
  return slot;
}

std::size_t PersonStore::bytes() const {
  return sizeof(*this) + chunks_.size() * sizeof(std::array<PersonRecord, kChunk>) +
         chunks_.capacity() * sizeof(chunks_[0]) + counts_.capacity() * sizeof(counts_[0]) +
         free_.capacity() * sizeof(free_[0]);
}

// Does not look up the page that holds `index`.
PeopleList::Iterator::Iterator(const PeoplePages* pages, std::size_t index) : pages_(pages), index_(index) {}

PersonRecord PeopleList::Iterator::operator*() const {
  return with_first_point(pages_->page(page_)[item_].record(), first_point_);
}

// The count has to be added before `item_` moves on, as it belongs to the person being left.
PeopleList::Iterator& PeopleList::Iterator::operator++() {
  first_point_ += pages_->page(page_)[item_].point_count();
  ++index_;
  if (++item_ == pages_->page(page_).size()) {
    ++page_;
    item_ = 0;
  }
  return *this;
}

// Starts from the points before the page and adds the counts of the people ahead in it: a page
// starting at 10 whose first two people have 2 and 3 points gives 15 for item 2. An index past the
// end is fatal.
PersonRecord PeopleList::operator[](std::size_t i) const {
  if (i >= size()) ov_base::fatal("person {} of a list of {}", i, size());
  const auto [p, item] = pages_.find(i);
  const PeoplePages::Page& page = pages_.page(p);
  std::uint64_t first = pages_.weight_start(p);
  for (std::size_t k = 0; k < item; ++k) first += page[k].point_count();
  return with_first_point(page[item].record(), first);
}

void PeopleList::push_back(const PersonRecord& person) {
  if (!store_) store_ = std::make_shared<PersonStore>();
  pages_.push(PersonSlot(*store_, store_->add(person)));
}

PeopleList& PeopleList::operator=(const std::vector<PersonRecord>& people) {
  pages_.clear();
  for (const PersonRecord& person : people) push_back(person);
  pages_.seal();
  return *this;
}

// Sharing the baseline's store is what lets its slots and pages be taken over. The old pages go
// first, as their slots were made against the old store. Afterwards there is a store in any case,
// which `push_person` relies on.
void PeopleList::restart(const std::shared_ptr<PersonStore>& store) {
  pages_.clear();
  if (store) {
    store_ = store;
  } else if (!store_) {
    store_ = std::make_shared<PersonStore>();
  }
}

bool operator==(const PeopleList& a, const std::vector<PersonRecord>& b) {
  // The sizes come first because this form of `std::equal` reads `b` as far as `a` goes.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Copies the runs into one block; a run with `first` 5 and `count` 3 gives points 5, 6 and 7 of
// its block.
RoutePoints RouteRuns::get() const {
  RoutePoints out;
  out.xz.reserve(size());
  out.heights.reserve(size());
  for (RunPages::Walk w(runs_); const RouteRun* run = w.peek(); w.take()) {
    const auto from = static_cast<std::ptrdiff_t>(run->first);
    const auto to = from + static_cast<std::ptrdiff_t>(run->count);
    out.xz.insert(out.xz.end(), run->points->xz.begin() + from, run->points->xz.begin() + to);
    out.heights.insert(out.heights.end(), run->points->heights.begin() + from, run->points->heights.begin() + to);
  }
  return out;
}

void RouteRuns::assign(RoutePoints points) {
  runs_.clear();
  if (points.size() == 0) return;
  // Read before the points are moved away below.
  const auto count = static_cast<std::uint32_t>(points.size());
  runs_.push(RouteRun{std::make_shared<const RoutePoints>(std::move(points)), 0, count});
  runs_.seal();
}

// Gives the points in place, without a copy, if they lie within one run. The walk only goes
// forward, so ranges have to be asked for in rising order. With runs of 4 and 6 points, (5, 3) is
// found in the second run, while (2, 4) crosses the border and gives `nullopt`, as does a range
// past the end. The run stays current, so the next range may lie in it too.
std::optional<RunSpans> RunReader::take(std::uint64_t first, std::uint64_t count) {
  if (count == 0) return RunSpans{};
  // Runs ending at or before `first` are passed, a whole page at a time where one lies before it.
  while (const RouteRun* run = walk_.peek()) {
    if (walk_.at_page_start() && walk_.position() + walk_.page_ptr()->weight <= first) {
      walk_.skip_page();
    } else if (walk_.position() + run->count <= first) {
      walk_.take();
    } else {
      break;
    }
  }
  const RouteRun* run = walk_.peek();
  if (run == nullptr || first < walk_.position() || first + count > walk_.position() + run->count) {
    return std::nullopt;
  }
  const std::uint64_t at = run->first + (first - walk_.position());
  return RunSpans{std::span(run->points->xz).subspan(at, count), std::span(run->points->heights).subspan(at, count)};
}

// Empties both target lists while the baseline is still to be walked, so they must be other
// objects than the baseline's.
PeopleWriter::PeopleWriter(PeopleList& people, RouteRuns& points, const PeopleList& prev_people,
                           const RouteRuns& prev_points)
    : people_(people), points_(points), prev_(prev_points), prev_runs_(prev_points.pages()) {
  people_.restart(prev_people.store());
  points_.clear();
}

// Counts the points already in runs, the pending range and a route still being filled.
std::uint64_t PeopleWriter::points_written() const {
  return points_.size() + (range_end_ - range_begin_) + (route_ ? route_->size() : 0);
}

// Holds back the copying while ranges join up: (10, 5) and then (15, 3) become 10 to 18, and a
// start of 30 writes that out first. Joined ranges can cover whole baseline pages, which
// `flush_range` shares.
void PeopleWriter::take_range(std::uint64_t start, std::uint64_t count) {
  if (count == 0) return;
  if (start != range_end_ || range_begin_ == range_end_) {
    flush_range();
    range_begin_ = start;
    range_end_ = start;
  }
  range_end_ += count;
}

void PeopleWriter::flush_range() {
  std::uint64_t at = range_begin_;
  const std::uint64_t end = range_end_;
  range_begin_ = range_end_;
  RunPages& out = points_.pages();
  while (at < end) {
    // Baseline points are taken in rising order: the walk never has to go back.
    if (at < prev_runs_.position()) ov_base::fatal("baseline points {} taken after {}", at, prev_runs_.position());
    const RouteRun* run = prev_runs_.peek();
    if (run == nullptr) ov_base::fatal("baseline points {} past the baseline's {}", at, prev_.size());
    if (prev_runs_.at_page_start() && prev_runs_.position() + prev_runs_.page_ptr()->weight <= at) {
      prev_runs_.skip_page();
      continue;
    }
    if (prev_runs_.position() + run->count <= at) {
      prev_runs_.take();
      continue;
    }
    // A page that begins here and ends within the range is shared as it is, with no run copied.
    if (prev_runs_.at_page_start() && prev_runs_.position() == at && at + prev_runs_.page_ptr()->weight <= end) {
      at += prev_runs_.page_ptr()->weight;
      out.share(prev_runs_.page_ptr());
      prev_runs_.skip_page();
      continue;
    }
    // Otherwise a new run points into the same block. With a run of `first` 100 and `count` 8 at
    // position 20, the range 23 to 26 gives `first` 103 and `count` 3.
    const std::uint64_t offset = at - prev_runs_.position();
    const std::uint64_t count = std::min<std::uint64_t>(run->count - offset, end - at);
    out.push(RouteRun{run->points, static_cast<std::uint32_t>(run->first + offset), static_cast<std::uint32_t>(count)});
    at += count;
    // A run used only in part stays current, as the next range may begin inside it.
    if (offset + count == run->count) prev_runs_.take();
  }
}

// Keeps the baseline's slot when the record is unchanged, and takes a new one in the shared store
// otherwise. `point_count` has to be final by now.
void PeopleWriter::push_person(PersonRecord person, const PersonSlot* same) {
  person.first_point = 0;
  if (same != nullptr && same->record() == person) {
    people_.pages().push(*same);
  } else {
    PersonStore& store = *people_.store();
    people_.pages().push(PersonSlot(store, store.add(person)));
  }
}

void PeopleWriter::carry_page(const PeoplePages::PagePtr& page, std::uint64_t start) {
  people_.pages().share(page);
  take_range(start, page->weight);
}

void PeopleWriter::carry(const PeoplePages::Page& page, std::size_t from, std::size_t to, std::uint64_t start) {
  // The difference of the totals gives the points of the people just added.
  const std::uint64_t before = people_.point_total();
  people_.pages().push_items(page, from, to);
  take_range(start, people_.point_total() - before);
}

void PeopleWriter::push_without_points(PersonRecord person) {
  person.point_count = 0;
  push_person(person, nullptr);
}

void PeopleWriter::push_with_baseline_run(const PersonRecord& person, std::uint64_t start, const PersonSlot& same) {
  take_range(start, person.point_count);
  push_person(person, &same);
}

// The pending baseline points belong to people already written, so they have to go out before the
// new route. `count` only reserves room; the number of points filled in is what counts.
RoutePoints& PeopleWriter::begin_route(std::uint32_t count) {
  flush_range();
  route_ = std::make_shared<RoutePoints>();
  route_->xz.reserve(count);
  route_->heights.reserve(count);
  return *route_;
}

void PeopleWriter::push_with_route(PersonRecord person) {
  // Taken before the route is moved into its run. An empty route makes no run.
  const auto count = static_cast<std::uint32_t>(route_ ? route_->size() : 0);
  if (count != 0) points_.pages().push(RouteRun{std::move(route_), 0, count});
  route_.reset();
  person.point_count = count;
  push_person(person, nullptr);
}

void PeopleWriter::finish() {
  flush_range();
  people_.pages().seal();
  points_.pages().seal();
}

// Carries on the baseline's people below `bound`, or all that are left if unbounded, without the
// removed ones. Both cursors have to run in rising id order. With people 1, 2, 3 and 5, 2 removed
// and a bound of 5, it writes 1 and 3 and leaves `prev` at 5 for the caller.
void carry_forward(RemovedCursor& removed, PeopleWriter& out, PeopleCursor& prev, bool bounded, std::uint32_t bound) {
  const std::uint64_t prev_total = out.prev_point_total();
  while (const PersonSlot* person = prev.peek()) {
    const std::uint32_t id = person->id();
    if (bounded && id >= bound) return;
    while (removed.peek() != nullptr && *removed.peek() < id) removed.take();
    if (removed.peek() != nullptr && *removed.peek() == id) {
      removed.take();
      prev.take();
      continue;
    }
    // A page whose people all go on as they are, points and all (most of a steady snapshot's), is kept whole:
    // no removed id and no bound fall among its ids.
    if (prev.at_page_start()) {
      const PeoplePages::Page& page = *prev.page_ptr();
      const std::uint32_t last = page.back().id();
      const bool kept = (!bounded || last < bound) && (removed.peek() == nullptr || *removed.peek() > last) &&
                        prev.position() + page.weight <= prev_total;
      if (kept) {
        out.carry_page(prev.page_ptr(), prev.position());
        prev.skip_page();
        continue;
      }
    }
    // The stretch of this page's people from here on that go on as they are, points and all.
    const PeoplePages::Page& page = prev.page();
    const std::size_t from = prev.item();
    std::size_t to = from;
    std::uint64_t weight = 0;
    for (; to < page.size(); ++to) {
      const PersonSlot& next = page[to];
      if (bounded && next.id() >= bound) break;
      while (removed.peek() != nullptr && *removed.peek() < next.id()) removed.take();
      if (removed.peek() != nullptr && *removed.peek() == next.id()) break;
      // Points past the baseline's total cannot be taken; `flush_range` would end in a fatal
      // error.
      if (prev.position() + weight + next.point_count() > prev_total) break;
      weight += next.point_count();
    }
    if (to > from) {
      out.carry(page, from, to, prev.position());
      prev.take_items(to - from, weight);
      continue;
    }
    // Reached only when this person's points run past the baseline's total, as the bound and the
    // removed ids were ruled out above. At position 90 of 100, a person with 15 points goes on
    // with none.
    out.push_without_points(person->record());
    prev.take();
  }
}

// Adds only blocks not met before, so lists that share pages or a store can be added one after
// another without counting those twice.
void HeldBytes::add(const PeopleList& people) {
  const PeoplePages& pages = people.pages();
  total_ += pages.index_bytes();
  if (pages.pool() != nullptr && first_sight(pages.pool())) total_ += kSharedCounts + pages.pool()->bytes();
  if (people.store() && first_sight(people.store().get())) total_ += kSharedCounts + people.store()->bytes();
  for (std::size_t p = 0; p < pages.page_count(); ++p) {
    if (first_sight(pages.page_ptr(p).get())) total_ += kSharedCounts + sizeof(PeoplePages::Page);
  }
}

void HeldBytes::add(const RouteRuns& runs) {
  const RunPages& pages = runs.pages();
  total_ += pages.index_bytes();
  if (pages.pool() != nullptr && first_sight(pages.pool())) total_ += kSharedCounts + pages.pool()->bytes();
  for (std::size_t p = 0; p < pages.page_count(); ++p) {
    const RunPages::Page& page = pages.page(p);
    // The runs of a page met before are already counted.
    if (!first_sight(&page)) continue;
    total_ += kSharedCounts + sizeof(page);
    for (const RouteRun& run : page) {
      const RoutePoints& points = *run.points;
      // Several runs can point into one block. It counts once and in full, however few of its
      // points they use.
      if (!first_sight(&points)) continue;
      total_ += kSharedCounts + sizeof(points) + points.xz.capacity() * sizeof(points.xz[0]) +
                points.heights.capacity() * sizeof(points.heights[0]);
    }
  }
}

}  // namespace ov_sim::net::replica

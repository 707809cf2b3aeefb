// This file defines `SharedPages`, the list form that lets the replica's snapshot states hold what they have in
// common once: the items sit in small pages; a list built from another takes over each page it keeps whole (one
// pointer) and writes new pages only around what changed. A page is written only while no other list holds it,
// so a state that is read never sees it change. The people of a state and the runs of their route points are
// kept this way (people_list.hpp); ring states, which each hold a snapshot of up to 65,536 people, then cost
// about what their snapshots changed rather than a copy each.
//
// Each item has a weight (a person's point count, a run's length). The list knows, for each page, how many
// items and how much weight come before it, so that an item's place in the weight (a person's first point) is
// found without adding up the list:
//
//   SharedPages<Run, RunLength> runs;
//   runs.push(run);                        // into the list's open page
//   runs.share(other.page_ptr(p));         // another list's page, whole (or its items, when it is small)
//   runs.seal();                           // no more writes into the open page
//   for (SharedPages<Run, RunLength>::Walk w(runs); w.peek() != nullptr; w.take()) { ... w.position() ... }
//
// `share` takes a page whole only when it is at least half full and the page being filled is not below half:
// otherwise it copies the page's items. Pages of a list written only through `push` and `share` are then at
// least half full except the last, so a host that changes one person in every page, or takes people out, cannot
// make states hold many near-empty pages.
//
// A list makes its pages in blocks of its own `BlockPool`, which keeps the blocks of freed pages for the list's
// next ones: a ring state, written anew at every application it is decoded in, then allocates nothing once it
// has made as many pages as it needs.
#pragma once

#include "ov_base/fatal.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ov_sim::net::replica {

// Blocks of one size (a page and the counts beside it) taken by a list's pages and given back when a page is
// freed, whoever held it last. Main thread only, like the lists.
class BlockPool {
 public:
  BlockPool() = default;
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  ~BlockPool() {
    for (void* block : free_) ::operator delete(block);
  }

  void* take(std::size_t size) {
    if (size_ == 0) size_ = size;
    if (size != size_) ov_base::fatal("a block of {} bytes from a pool of {}", size, size_);
    if (free_.empty()) return ::operator new(size);
    void* block = free_.back();
    free_.pop_back();
    return block;
  }
  void give(void* block) { free_.push_back(block); }
  // The bytes the pool keeps: its free blocks and its list of them.
  std::size_t bytes() const { return free_.size() * size_ + free_.capacity() * sizeof(void*); }

 private:
  std::size_t size_ = 0;     // set by the first block taken
  std::vector<void*> free_;  // blocks given back, each of `size_` bytes
};

// The allocator a list's pages are made with (`std::allocate_shared`): single objects come from the pool. The
// pool lives as long as any page made from it, which holds a copy of the allocator.
template <class U>
struct PoolAllocator {
  using value_type = U;

  explicit PoolAllocator(std::shared_ptr<BlockPool> from) : pool(std::move(from)) {}
  template <class V>
  PoolAllocator(const PoolAllocator<V>& other) : pool(other.pool) {}  // NOLINT(google-explicit-constructor): rebinding

  U* allocate(std::size_t n) {
    if (n != 1) return static_cast<U*>(::operator new(n * sizeof(U)));
    return static_cast<U*>(pool->take(sizeof(U)));
  }
  void deallocate(U* p, std::size_t n) {
    if (n != 1) {
      ::operator delete(p);
      return;
    }
    pool->give(p);
  }
  template <class V>
  friend bool operator==(const PoolAllocator& a, const PoolAllocator<V>& b) {
    return a.pool == b.pool;
  }

  std::shared_ptr<BlockPool> pool;
};

// `WeightOf` is a function object giving an item's weight as a u64.
template <class T, class WeightOf>
class SharedPages {
 public:
  // The items of a full page: small enough that copying one page around a change costs little (a page of
  // person handles is 768 bytes), large enough that the index of 65,536 items stays a few thousand entries.
  static constexpr std::size_t kPageItems = 32;

  struct Page {
    std::array<T, kPageItems> items{};  // the first `count` in list order; the rest default
    std::uint32_t count = 0;            // 1 to kPageItems once the page is in a list
    std::uint64_t weight = 0;           // the items' weights added up

    std::size_t size() const { return count; }
    const T& operator[](std::size_t k) const { return items[k]; }
    const T& back() const { return items[count - 1]; }
    const T* begin() const { return items.data(); }
    const T* end() const { return items.data() + count; }
  };
  using PagePtr = std::shared_ptr<const Page>;

  SharedPages() = default;
  // A copy shares every page and writes pages of its own from then on; so does the list it was copied from.
  SharedPages(const SharedPages& other) : pages_(other.pages_), size_(other.size_), weight_(other.weight_) {}
  SharedPages& operator=(const SharedPages& other) {
    if (this != &other) {
      pages_ = other.pages_;
      open_.reset();
      size_ = other.size_;
      weight_ = other.weight_;
    }
    return *this;
  }
  // A list moved from is left empty.
  SharedPages(SharedPages&& other) noexcept
      : pool_(std::move(other.pool_)),
        pages_(std::move(other.pages_)),
        open_(std::move(other.open_)),
        size_(std::exchange(other.size_, 0)),
        weight_(std::exchange(other.weight_, 0)) {
    other.pages_.clear();
  }
  SharedPages& operator=(SharedPages&& other) noexcept {
    if (this != &other) {
      pool_ = std::move(other.pool_);
      pages_ = std::move(other.pages_);
      open_ = std::move(other.open_);
      size_ = std::exchange(other.size_, 0);
      weight_ = std::exchange(other.weight_, 0);
      other.pages_.clear();
    }
    return *this;
  }
  ~SharedPages() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint64_t weight() const { return weight_; }
  std::size_t page_count() const { return pages_.size(); }
  const Page& page(std::size_t p) const { return *pages_[p].page; }
  const PagePtr& page_ptr(std::size_t p) const { return pages_[p].page; }
  // The number of items, and their weight, before page `p`.
  std::size_t item_start(std::size_t p) const { return pages_[p].item_start; }
  std::uint64_t weight_start(std::size_t p) const { return pages_[p].weight_start; }
  // The bytes of the list's own index (pages are counted where they are held, people_list.hpp).
  std::size_t index_bytes() const { return pages_.capacity() * sizeof(Entry); }
  // The pool the list makes its pages in; null before its first page.
  const BlockPool* pool() const { return pool_.get(); }

  // The page that holds item `i` (below `size()`) and the item's index within it.
  std::pair<std::size_t, std::size_t> find(std::size_t i) const {
    const auto after = std::upper_bound(pages_.begin(), pages_.end(), i,
                                        [](std::size_t at, const Entry& e) { return at < e.item_start; });
    const auto p = static_cast<std::size_t>(after - pages_.begin()) - 1;
    return {p, i - pages_[p].item_start};
  }

  // Empties the list, keeping its index's storage; the pages go to whoever else holds them.
  void clear() {
    pages_.clear();
    open_.reset();
    size_ = 0;
    weight_ = 0;
  }

  // Appends `item` to the open page, starting a page when there is none, it is full, or another list holds it.
  void push(T item) {
    // The open page is held here twice (`open_` and its index entry); a third holder is another list.
    if (!open_ || open_->count == kPageItems || open_.use_count() > 2) {
      open_ = new_page();
      pages_.push_back(Entry{open_, size_, weight_});
    }
    const std::uint64_t w = WeightOf{}(item);
    open_->items[open_->count++] = std::move(item);
    open_->weight += w;
    size_ += 1;
    weight_ += w;
  }

  // Appends copies of `page`'s items [from, to), as `push` would one by one.
  void push_items(const Page& page, std::size_t from, std::size_t to) {
    while (from < to) {
      if (!open_ || open_->count == kPageItems || open_.use_count() > 2) {
        open_ = new_page();
        pages_.push_back(Entry{open_, size_, weight_});
      }
      const std::size_t n = std::min(to - from, kPageItems - open_->count);
      std::uint64_t w = 0;
      for (std::size_t k = 0; k < n; ++k) {
        const T& item = page[from + k];
        w += WeightOf{}(item);
        open_->items[open_->count + k] = item;
      }
      open_->count += static_cast<std::uint32_t>(n);
      open_->weight += w;
      size_ += n;
      weight_ += w;
      from += n;
    }
  }

  // Appends `page`'s items: the page itself when it is at least half full and the open page (if any) is too,
  // else copies of its items.
  void share(const PagePtr& page) {
    const std::size_t n = page->size();
    const bool open_small = open_ && open_->count < kPageItems / 2;
    if (n >= kPageItems / 2 && !open_small) {
      open_.reset();
      pages_.push_back(Entry{page, size_, weight_});
      size_ += n;
      weight_ += page->weight;
      return;
    }
    push_items(*page, 0, n);
  }

  // Ends the writing into the open page: the list may now be read by others.
  void seal() { open_.reset(); }

  // A walk over the items in order, with the weight of those before the one at hand. Pages are never empty.
  class Walk {
   public:
    explicit Walk(const SharedPages& list) : list_(&list) {}
    // The item at hand; null past the end.
    const T* peek() const { return page_ < list_->pages_.size() ? &list_->page(page_)[item_] : nullptr; }
    void take() {
      position_ += WeightOf{}(*peek());
      if (++item_ == list_->page(page_).size()) {
        ++page_;
        item_ = 0;
      }
    }
    // Whether the item at hand is the first of its page; then `page_ptr` is that page and `skip_page` passes it.
    bool at_page_start() const { return item_ == 0 && page_ < list_->pages_.size(); }
    const PagePtr& page_ptr() const { return list_->page_ptr(page_); }
    // The page of the item at hand and the item's index in it.
    const Page& page() const { return list_->page(page_); }
    std::size_t item() const { return item_; }
    // Moves past `n` items of the page at hand (at most those left in it), of weight `weight` together.
    void take_items(std::size_t n, std::uint64_t weight) {
      position_ += weight;
      item_ += n;
      if (item_ == list_->page(page_).size()) {
        ++page_;
        item_ = 0;
      }
    }
    void skip_page() {
      position_ += list_->page(page_).weight;
      ++page_;
    }
    std::uint64_t position() const { return position_; }

   private:
    const SharedPages* list_;  // borrowed for the walk's life
    std::size_t page_ = 0;
    std::size_t item_ = 0;
    std::uint64_t position_ = 0;
  };

 private:
  struct Entry {
    PagePtr page;
    std::size_t item_start = 0;
    std::uint64_t weight_start = 0;
  };

  std::shared_ptr<Page> new_page() {
    if (!pool_) pool_ = std::make_shared<BlockPool>();
    return std::allocate_shared<Page>(PoolAllocator<Page>(pool_));
  }

  std::shared_ptr<BlockPool> pool_;  // where this list makes its pages; before them, so it outlives them here
  std::vector<Entry> pages_;
  std::shared_ptr<Page> open_;  // the last page while this list may still write into it
  std::size_t size_ = 0;
  std::uint64_t weight_ = 0;
};

}  // namespace ov_sim::net::replica

// This file defines `CommandQueue`, the byte queue of deferred world changes behind `Commands`. Records are
// placed in reusable blocks and applied in the order queued; once the blocks have grown, queueing allocates
// nothing. Use `Commands` (commands.hpp) to queue changes; this type is its storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace ov_ecs {

class World;

class CommandQueue {
 public:
  CommandQueue() = default;
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;
  CommandQueue(CommandQueue&& other) noexcept { *this = std::move(other); }
  CommandQueue& operator=(CommandQueue&& other) noexcept {
    if (this != &other) {
      drop_all();
      blocks_ = std::move(other.blocks_);
      current_ = std::exchange(other.current_, 0);
      write_block_ = std::exchange(other.write_block_, nullptr);
      pushed_in_command_ = std::exchange(other.pushed_in_command_, false);
      count_ = std::exchange(other.count_, 0);
      applying_ = std::exchange(other.applying_, false);
      running_end_ = std::exchange(other.running_end_, Position{});
    }
    return *this;
  }
  // Pending commands are dropped without being applied (their owned data is freed).
  ~CommandQueue() { drop_all(); }

  // Queues `command`, a callable taking `World&`.
  template <class F>
  void push(F&& command) {
    using C = std::decay_t<F>;
    static_assert(alignof(C) <= alignof(std::max_align_t), "over-aligned commands are not supported");
    // The record is its run function and the command right after it (aligned as it needs), ending on a multiple
    // of the function's alignment: the function finds the command and gives the record's end, so a record holds
    // nothing else. Room for the worst alignment is asked for; only what is used is kept.
    constexpr std::size_t kMost =
        sizeof(Run) + (alignof(C) > alignof(Run) ? alignof(C) - alignof(Run) : 0) + rounded(sizeof(C));
    if (applying_ && !pushed_in_command_) [[unlikely]] {
      // The first record the running command queues: where its records start, for a nested `apply`.
      running_end_ = end_position();
      pushed_in_command_ = true;
    }
    Block* target = write_block_;
    if (target == nullptr || target->capacity - target->used < kMost) [[unlikely]] {
      target = &room_for(kMost);
    }
    Block& block = *target;
    std::byte* const at = block.bytes.get() + block.used;
    ::new (at) Run(&run_record<C>);
    ::new (payload_of<C>(at)) C(std::forward<F>(command));
    block.used = static_cast<std::size_t>(record_end<C>(at) - block.bytes.get());
    ++count_;
  }

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  // Applies every queued command in order and empties the queue, keeping its blocks. Commands queued into this
  // queue while it is being applied are applied too, after the ones before them.
  //
  // Called again from inside a command (a world operation that applies what its hooks queued), it applies only
  // the commands queued since that command started, then returns: the commands queued before are left to the
  // outer call, so that what a command caused happens before the next command runs.
  void apply(World& world) { run_from(applying_ ? command_end() : Position{}, &world); }

 private:
  // Runs the command of the record at `at` (only destroys it when `world` is null), then, in the same way, each
  // record after it before `end` that has the same run function; returns the end of the last one run. A run of
  // like commands (a system inserting one component into many entities) then costs no call per command.
  using Run = std::byte* (*)(CommandQueue& queue, std::byte* at, std::byte* end, World* world);
  struct Block {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };
  static constexpr std::size_t kBlockSize = 16 * 1024;

  // `n` rounded up to a multiple of the run function's alignment, which every record starts and ends on.
  static constexpr std::size_t rounded(std::size_t n) { return (n + alignof(Run) - 1) / alignof(Run) * alignof(Run); }
  template <class C>
  static std::byte* payload_of(std::byte* at) {
    if constexpr (alignof(C) <= alignof(Run)) {
      return at + sizeof(Run);
    } else {
      const auto address = reinterpret_cast<std::uintptr_t>(at + sizeof(Run));
      return at + sizeof(Run) + ((alignof(C) - address % alignof(C)) % alignof(C));
    }
  }
  template <class C>
  static std::byte* record_end(std::byte* at) {
    return payload_of<C>(at) + rounded(sizeof(C));
  }
  template <class C>
  static std::byte* run_record(CommandQueue& queue, std::byte* at, std::byte* end, World* world) {
    for (;;) {
      C* c = std::launder(reinterpret_cast<C*>(payload_of<C>(at)));
      if (world != nullptr) (*c)(*world);
      c->~C();
      at = record_end<C>(at);
      if (at == end) return at;
      Run next;
      std::memcpy(&next, at, sizeof next);
      if (next != &run_record<C>) return at;
      // What `run_from` does before each record it starts.
      --queue.count_;
      queue.pushed_in_command_ = false;
    }
  }

  // The block the next record goes into, with at least `need` bytes free.
  Block& room_for(std::size_t need) {
    while (current_ < blocks_.size() && blocks_[current_].capacity - blocks_[current_].used < need) ++current_;
    if (current_ == blocks_.size()) {
      Block block;
      block.capacity = need > kBlockSize ? need : kBlockSize;
      // operator new[] aligns to at least alignof(std::max_align_t) on this platform.
      block.bytes.reset(new std::byte[block.capacity]);
      blocks_.push_back(std::move(block));
    }
    write_block_ = &blocks_[current_];
    return blocks_[current_];
  }

  // A place in the queue: the byte offset in one block.
  struct Position {
    std::size_t block = 0;
    std::size_t offset = 0;
  };

  // Where the next record will go: blocks after `current_` are always empty.
  Position end_position() const {
    return current_ < blocks_.size() ? Position{current_, blocks_[current_].used} : Position{current_, 0};
  }
  // While a command runs: the end of the queue when it started. Kept only once it queues something (by `push`),
  // so that running a command costs no look-up of the end.
  Position command_end() const { return pushed_in_command_ ? running_end_ : end_position(); }

  // Runs every record from `start` to the end, including those queued meanwhile, then cuts the queue back to
  // `start`. Blocks are walked by index: a command may queue more commands, which may add blocks; their bytes
  // never move, so the record being run stays in place.
  void run_from(Position start, World* world) {
    const bool was_applying = std::exchange(applying_, true);
    const Position outer_end = running_end_;
    const bool outer_pushed = pushed_in_command_;
    for (std::size_t b = start.block; b < blocks_.size(); ++b) {
      for (std::size_t offset = b == start.block ? start.offset : 0; offset < blocks_[b].used;) {
        std::byte* const base = blocks_[b].bytes.get();
        std::byte* const at = base + offset;
        --count_;
        pushed_in_command_ = false;
        Run run;
        std::memcpy(&run, at, sizeof run);
        // The records before the block's end as this one starts: records its commands queue come after it.
        offset = static_cast<std::size_t>(run(*this, at, base + blocks_[b].used, world) - base);
      }
    }
    for (std::size_t b = start.block; b < blocks_.size(); ++b) blocks_[b].used = b == start.block ? start.offset : 0;
    current_ = start.block;
    write_block_ = current_ < blocks_.size() ? &blocks_[current_] : nullptr;
    running_end_ = outer_end;
    pushed_in_command_ = outer_pushed;
    applying_ = was_applying;
  }

  void run_all(World* world) { run_from(Position{}, world); }

  void drop_all() {
    if (count_ > 0) run_all(nullptr);
  }

  std::vector<Block> blocks_;
  std::size_t current_ = 0;
  Block* write_block_ = nullptr;  // &blocks_[current_], or null when there is none
  std::size_t count_ = 0;
  bool applying_ = false;           // a command of this queue is running
  Position running_end_;            // while one runs and has queued records: the end of the queue when it started
  bool pushed_in_command_ = false;  // the running command has queued records
};

}  // namespace ov_ecs

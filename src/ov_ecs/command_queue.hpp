// This file defines `CommandQueue`, the byte queue of deferred world changes behind `Commands`. Records are
// placed in reusable blocks and applied in the order queued; once the blocks have grown, queueing allocates
// nothing. Records of one command type queued one after another share a header (their run function and count),
// so that a record is the command alone. Use `Commands` (commands.hpp) to queue changes; this type is its
// storage.
#pragma once

#include <concepts>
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
      open_ = std::exchange(other.open_, nullptr);
      open_run_ = std::exchange(other.open_run_, nullptr);
      open_count_ = std::exchange(other.open_count_, 0);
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
  //
  // A command type may also give `static std::size_t apply_quiet(World&, C* commands, std::size_t n)`: applies,
  // in order, the first of `n` such commands that run no hook, observer or queued command and warn of nothing,
  // as many as it can, and returns how many it applied (their values moved from, not destroyed). The queue runs
  // a stretch of the type through it and applies the command it stops at as any other, then tries again.
  template <class F>
  void push(F&& command) {
    using C = std::decay_t<F>;
    static_assert(alignof(C) <= kHeaderSize, "over-aligned commands are not supported");
    if (applying_ && !pushed_in_command_) [[unlikely]] {
      // The first record the running command queues: where its records start, for a nested `apply`; they open
      // a stretch of their own there, so that one running is never lengthened.
      running_end_ = end_position();
      pushed_in_command_ = true;
      close_stretch();
    }
    Block* const block = write_block_;
    if (open_run_ == &run_stretch<C> && block->capacity - block->used >= kStride<C>) [[likely]] {
      ::new (block->bytes.get() + block->used) C(std::forward<F>(command));
      block->used += kStride<C>;
      ++open_count_;
    } else {
      open_stretch<C>(std::forward<F>(command));
    }
    ++count_;
  }

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  // True when `apply` would run nothing now: the queue is empty, or one of its commands is running and has
  // queued nothing yet.
  bool applies_nothing() const { return count_ == 0 || (applying_ && !pushed_in_command_); }

  // Applies every queued command in order and empties the queue, keeping its blocks. Commands queued into this
  // queue while it is being applied are applied too, after the ones before them.
  //
  // Called again from inside a command (a world operation that applies what its hooks queued), it applies only
  // the commands queued since that command started, then returns: the commands queued before are left to the
  // outer call, so that what a command caused happens before the next command runs.
  void apply(World& world) { run_from(applying_ ? command_end() : Position{}, &world); }

 private:
  // Runs (only destroys, when `world` is null) the commands of the stretch whose header is at `at`, in order;
  // returns the stretch's end. A run of like commands (a system inserting one component into many entities)
  // then costs no call per command.
  using Run = std::byte* (*)(CommandQueue& queue, std::byte* at, World* world);
  // What opens a stretch: the run function of its command type and how many commands follow, packed one after
  // the other. Records hold nothing else.
  struct Header {
    Run run;
    std::uint32_t count;
  };
  // Headers start on multiples of this, the alignment every command type may have; the commands follow.
  static constexpr std::size_t kHeaderSize = alignof(std::max_align_t);
  static_assert(sizeof(Header) <= kHeaderSize && alignof(Header) <= kHeaderSize);
  struct Block {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };
  static constexpr std::size_t kBlockSize = 16 * 1024;

  template <class C>
  static constexpr bool kHasQuiet = requires(World& w, C* c, std::size_t n) {
    { C::apply_quiet(w, c, n) } -> std::same_as<std::size_t>;
  };
  // The distance from one command of a stretch to the next: its size rounded up to 8 bytes. Packed tighter, an
  // entity held by the command is read across two lines of memory now and then, and table commands ran a tenth
  // slower for it. A command type that applies a stretch itself sees its commands as an array, so it is padded
  // to that size already.
  template <class C>
  static constexpr std::size_t kStride = (sizeof(C) + alignof(Run) - 1) / alignof(Run) * alignof(Run);

  static constexpr std::size_t aligned(std::size_t n) { return (n + kHeaderSize - 1) / kHeaderSize * kHeaderSize; }

  template <class C>
  static std::byte* run_stretch(CommandQueue& queue, std::byte* at, World* world) {
    // A stretch is closed before it runs and never lengthened after (see `push`), so its count holds.
    const std::uint32_t n = std::launder(reinterpret_cast<Header*>(at))->count;
    std::byte* const first = at + kHeaderSize;
    for (std::uint32_t i = 0; i < n;) {
      // What `run_from` does before each record it starts: a command's records start where the queue ends.
      queue.pushed_in_command_ = false;
      if constexpr (kHasQuiet<C>) {
        static_assert(kStride<C> == sizeof(C), "a command that applies a stretch must be a multiple of 8 bytes");
        C* const commands = std::launder(reinterpret_cast<C*>(first));
        if (world != nullptr) {
          const std::size_t quiet = C::apply_quiet(*world, commands + i, n - i);
          if (quiet > 0) {
            queue.count_ -= quiet;
            if constexpr (!std::is_trivially_destructible_v<C>) {
              for (std::size_t k = 0; k < quiet; ++k) commands[i + k].~C();
            }
            i += static_cast<std::uint32_t>(quiet);
            continue;
          }
        }
      }
      --queue.count_;
      C* const command = std::launder(reinterpret_cast<C*>(first + std::size_t{i} * kStride<C>));
      if (world != nullptr) (*command)(*world);
      command->~C();
      ++i;
    }
    return first + std::size_t{n} * kStride<C>;
  }

  // Opens a stretch of C with `command` as its first record.
  template <class C, class F>
  void open_stretch(F&& command) {
    close_stretch();
    Block& block = room_for(kHeaderSize - 1 + kHeaderSize + kStride<C>);
    std::byte* const at = block.bytes.get() + aligned(block.used);
    open_ = ::new (at) Header{&run_stretch<C>, 1};
    open_run_ = &run_stretch<C>;
    open_count_ = 1;
    ::new (at + kHeaderSize) C(std::forward<F>(command));
    block.used = static_cast<std::size_t>(at + kHeaderSize + kStride<C> - block.bytes.get());
  }

  // Writes the open stretch's count into its header; the next record opens a stretch.
  void close_stretch() {
    if (open_ == nullptr) return;
    open_->count = open_count_;
    open_ = nullptr;
    open_run_ = nullptr;
  }

  // The block the next stretch goes into, with at least `need` bytes free.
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
    // Records an earlier command queued may sit in a stretch still open, before `start` or after it.
    close_stretch();
    for (std::size_t b = start.block; b < blocks_.size(); ++b) {
      for (std::size_t offset = aligned(b == start.block ? start.offset : 0); offset < blocks_[b].used;) {
        std::byte* const base = blocks_[b].bytes.get();
        std::byte* const at = base + offset;
        // The command before may have queued records into a stretch still open.
        close_stretch();
        Run run;
        std::memcpy(&run, at, sizeof run);
        offset = aligned(static_cast<std::size_t>(run(*this, at, world) - base));
      }
    }
    for (std::size_t b = start.block; b < blocks_.size(); ++b) blocks_[b].used = b == start.block ? start.offset : 0;
    current_ = start.block;
    write_block_ = current_ < blocks_.size() ? &blocks_[current_] : nullptr;
    // Every stretch opened since the start was cut back with it.
    open_ = nullptr;
    open_run_ = nullptr;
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
  // The last stretch of `write_block_`, which `push` may lengthen; null when the next record opens one (none yet,
  // or a stretch has run since, or the running command has not queued before). Its run function and count are
  // kept here while it is open, so that queueing touches no header, and written to the header when it closes.
  Header* open_ = nullptr;
  Run open_run_ = nullptr;
  std::uint32_t open_count_ = 0;
  std::size_t count_ = 0;
  bool applying_ = false;           // a command of this queue is running
  Position running_end_;            // while one runs and has queued records: the end of the queue when it started
  bool pushed_in_command_ = false;  // the running command has queued records
};

}  // namespace ov_ecs

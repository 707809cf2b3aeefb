/*
 * Replaces the global `new` and `delete` so that a test can read how many allocations its own
 * thread has made. Every `new` goes through one of two helpers that add one to a per-thread
 * counter and take memory from the C allocator. The throwing forms turn a null result into
 * `std::bad_alloc`, the nothrow forms return it, and `allocations` reads the counter.
 */
#include "ov_base/testing/counting_new.hpp"

#include <cstdlib>
#include <new>

// Every form of new and delete is replaced, so that no memory of one allocator is released by the other (the
// sanitizers check that they match).
namespace {
// Each thread has its own count, so the increments need no lock or atomic.
thread_local std::size_t g_counted_allocations = 0;

// The count goes up before the memory is asked for, so a request that fails is counted too.
void* counting_new_alloc(std::size_t size) {
  ++g_counted_allocations;
  // `malloc(0)` may return null, which the throwing forms would take for a failure, so an empty
  // request asks for one byte.
  return std::malloc(size == 0 ? 1 : size);
}
void* counting_new_aligned(std::size_t size, std::align_val_t align) {
  ++g_counted_allocations;
  const auto a = static_cast<std::size_t>(align);
  // For example, 65 bytes at alignment 64 become (65 + 63) / 64 * 64 = 128.
  return std::aligned_alloc(a, (size + a - 1) / a * a);  // the size must be a multiple
}
}  // namespace

void* operator new(std::size_t size) {
  if (void* p = counting_new_alloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = counting_new_alloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counting_new_alloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counting_new_alloc(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = counting_new_aligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  if (void* p = counting_new_aligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return counting_new_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return counting_new_aligned(size, align);
}
// These replacements take their memory from malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The sized and aligned forms ignore their extra arguments, as `free` needs only the pointer.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace ov_base::testing {

std::size_t allocations() { return g_counted_allocations; }

}  // namespace ov_base::testing

#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace ov_base {

// The allocator of lists that write each element they grow by right after growing: `resize` leaves the new
// elements default-initialised (for plain records: unwritten) instead of zeroing them first, which for a list
// grown in large steps and written at once costs as much as the writes themselves.
template <class T>
struct UnwrittenAllocator : std::allocator<T> {
  UnwrittenAllocator() = default;
  template <class U>
  UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}  // implicit: containers rebind allocators
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace ov_base

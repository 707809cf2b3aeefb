/*
 * Pins down the one-shot slot: it is empty until completed, gives its value once, and lives as
 * long as its last holder. It also fixes the display text of storage errors, both through
 * `to_string` and through the fmt formatter.
 */
#include "ov_platform/pending.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace ov_platform {
namespace {

TEST(Pending, DeliversTheValueOnceAfterCompletion) {
  auto slot = Pending<DoneResult>::create();
  EXPECT_FALSE(slot.take().has_value());
  EXPECT_FALSE(slot.take().has_value()) << "a fresh slot stays waiting";

  complete_pending(slot, DoneResult{});
  const auto first = slot.take();
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->has_value());
  EXPECT_FALSE(slot.take().has_value()) << "a result is delivered once";
}

TEST(Pending, CarriesBytesAbsentAndErrorsApart) {
  auto slot = Pending<DataResult>::create();
  complete_pending(slot, DataResult(std::nullopt));
  const auto absent = slot.take();
  ASSERT_TRUE(absent.has_value() && absent->has_value());
  EXPECT_FALSE(absent->value().has_value()) << "absent is a success without bytes";

  // The slot can be completed again because the `take` above emptied it.
  complete_pending(slot, DataResult(std::vector<std::uint8_t>{}));
  const auto empty = slot.take();
  ASSERT_TRUE(empty.has_value() && empty->has_value() && empty->value().has_value());
  EXPECT_TRUE(empty->value()->empty()) << "zero bytes are not absent";
}

// A weak pointer to the stored value shows when the slot is freed without keeping it alive.
TEST(Pending, IsCompletedAndFreedByTheWorkerAfterTheRequesterGaveUp) {
  std::weak_ptr<int> watch;
  {
    auto requester = Pending<std::shared_ptr<int>>::create();
    auto for_worker = requester;
    auto value = std::make_shared<int>(7);
    watch = value;
    { auto dropped = std::move(requester); }
    // Both handles are moved, so the worker's is the last one. `complete_pending` takes it by
    // value and drops it on return, which frees the slot and the value in it before `join`
    // returns.
    std::thread worker([slot = std::move(for_worker), value = std::move(value)]() mutable {
      complete_pending(std::move(slot), std::move(value));
    });
    worker.join();
  }
  // The value only lives inside the slot, so it is gone exactly when the slot was freed.
  EXPECT_TRUE(watch.expired());
}

TEST(StorageError, DisplaysEachKindWithItsPrefix) {
  EXPECT_EQ(to_string({StorageErrorKind::InvalidName, "my file\t\"x\"\\"}),
            R"(storage: "my file\t\"x\"\\" is not a valid name)");
  EXPECT_EQ(to_string({StorageErrorKind::InvalidName, "a\x01"}), R"(storage: "a\u{1}" is not a valid name)");
  EXPECT_EQ(to_string({StorageErrorKind::Failed, "Permission denied (os error 13)"}),
            "storage: Permission denied (os error 13)");
  // Goes through the `fmt::formatter` specialization, which must give the same text as
  // `to_string`.
  EXPECT_EQ(fmt::format("{}", StorageError{StorageErrorKind::Unavailable, "keychain: no keychain thread"}),
            "storage unavailable: keychain: no keychain thread");
}

}  // namespace
}  // namespace ov_platform

/*
 * Tests the vendor thread's message order, its handling of abandoned requests and the thread on
 * which objects are destroyed. Fake makers and upscalers write each creation and destruction to a
 * shared journal, which the tests compare with an exact sequence. Resetting the thread joins it,
 * so the journal is complete for queued work when it is read afterwards. The journal is declared
 * before the state or thread that uses it, because the fakes hold a reference to it and may write
 * to it while being destroyed.
 */
#include "ov_vendor/vendor_thread.hpp"

#include "ov_base/thread_name.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace ov_vendor {
namespace {

using ::testing::ElementsAre;

// What the fake objects and makers saw, shared with the test.
struct Journal {
  std::mutex mutex;
  std::vector<std::string> events;  // guarded by mutex
  void add(std::string e) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(e));
  }
  // Returns a copy, so a matcher can walk it without the lock while the vendor thread may still be
  // adding events.
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex);
    return events;
  }
};

// An upscaler that notes where it was destroyed.
class FakeUpscaler final : public VendorUpscaler {
 public:
  FakeUpscaler(Journal& journal, std::uint32_t width) : journal_(journal), width_(width) {}
  ~FakeUpscaler() override {
    // The thread's name is the evidence of where the destructor ran; a thread without a name is
    // noted as "caller".
    journal_.add(fmt::format("drop {} on {}", width_,
                             ov_base::current_thread_name().empty() ? "caller" : ov_base::current_thread_name()));
  }
  VendorKind kind() const override { return VendorKind::Xess; }
  // The width doubles as the object's identity, which lets a test tell which request's object it
  // got.
  SizePair sizes() const override { return {width_, 1, width_, 1}; }
  std::expected<void, std::string> update_inputs(UpscalerInputs) override { return {}; }
  std::expected<ov_gpu::CommandBuffer, std::string> evaluate(ov_gpu::CommandEncoder&, const EvaluateParams&) override {
    return std::unexpected(std::string("not here"));
  }

 private:
  Journal& journal_;
  std::uint32_t width_;
};

// Makers that make a fake object, or refuse a render width of 0 with a text.
Makers fake_makers(Journal& journal) {
  auto make = [&journal](CreateRequest request) -> CreateResult {
    journal.add(fmt::format("make {}", request.inputs.render_width));
    if (request.inputs.render_width == 0) return std::string("XeSS: no device");
    // Converted to the base pointer explicitly because CreateResult's alternative is the base
    // type.
    return std::unique_ptr<VendorUpscaler>(std::make_unique<FakeUpscaler>(journal, request.inputs.render_width));
  };
  // Both kinds share one maker; these tests do not check the choice between them.
  return Makers{make, make};
}

std::unique_ptr<CreateRequest> request_of(std::uint32_t width) {
  auto r = std::make_unique<CreateRequest>();
  r->kind = VendorKind::Xess;
  r->inputs.render_width = width;
  return r;
}

// Polls until the slot is filled or a second has passed.
void poll_until_filled(VendorUpscalerState& state) {
  // The deadline keeps a lost reply from hanging the test; the caller's check of the slot then
  // fails instead.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (state.pending != 0 && std::chrono::steady_clock::now() < until) {
    poll_replies(state);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void send_create(VendorUpscalerState& state, std::uint32_t width) {
  // A new number replaces the pending one, so calling this again before the reply is polled
  // abandons the earlier request.
  const std::uint64_t number = ++state.request_counter;
  state.pending = 1;
  state.pending_request = number;
  send_to_vendor_thread(spawn_vendor_thread(state), CreateMessage{number, request_of(width)});
}

TEST(VendorThreadTest, PollingBeforeTheFirstRequestStartsNoThread) {
  Journal journal;
  VendorUpscalerState state;
  // Must come before the first send, since the thread takes its makers when it starts.
  state.makers = fake_makers(journal);
  poll_replies(state);
  EXPECT_EQ(state.thread, nullptr);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(state.reply));
}

TEST(VendorThreadTest, OnlyThePendingRequestFillsTheSlotAndAbandonedObjectsGoBack) {
  Journal journal;
  VendorUpscalerState state;
  state.makers = fake_makers(journal);
  // This gets number 1 and the next gets 2. Both are queued before any polling, so the retirement
  // of object 10 lands behind "make 20" however the threads are timed.
  send_create(state, 10);  // abandoned at once
  send_create(state, 20);
  poll_until_filled(state);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<VendorUpscaler>>(state.reply));
  EXPECT_EQ(std::get<std::unique_ptr<VendorUpscaler>>(state.reply)->sizes()[0], 20u);
  state.thread.reset();  // joins: the retired object was dropped on the vendor thread
  // There is no "drop 20" because the reply slot still owns that object when the journal is read.
  EXPECT_THAT(journal.seen(), ElementsAre("make 10", "make 20", "drop 10 on vendor"));
}

TEST(VendorThreadTest, AnAbandonedErrorIsDroppedAndLeavesTheSlot) {
  Journal journal;
  VendorUpscalerState state;
  state.makers = fake_makers(journal);
  // A width of 0 makes the fake maker answer with text instead of an object.
  send_create(state, 0);  // answers with an error text, abandoned
  send_create(state, 0);  // the same: this one fills the slot
  poll_until_filled(state);
  ASSERT_TRUE(std::holds_alternative<std::string>(state.reply));
  EXPECT_EQ(std::get<std::string>(state.reply), "XeSS: no device");
}

TEST(VendorThreadTest, MessagesAreHandledInOrderAndRetiresAreNeverAnswered) {
  Journal journal;
  VendorUpscalerState state;
  state.makers = fake_makers(journal);
  VendorThread& thread = spawn_vendor_thread(state);
  // Sent directly, without a request number, so nothing is pending until send_create below.
  thread.send(RetireMessage{std::make_unique<FakeUpscaler>(journal, 1)});
  send_create(state, 2);
  thread.send(RetireMessage{std::make_unique<FakeUpscaler>(journal, 3)});
  poll_until_filled(state);
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<VendorUpscaler>>(state.reply));
  // Polling already took the reply to the creation; a reply to either retirement would show up
  // here or have been taken earlier.
  EXPECT_EQ(state.thread->take_replies().size(), 0u);
  // The last retirement may still be queued; joining makes sure "drop 3" is noted before the
  // check.
  state.thread.reset();
  EXPECT_THAT(journal.seen(), ElementsAre("drop 1 on vendor", "make 2", "drop 3 on vendor"));
}

TEST(VendorThreadTest, DroppingTheThreadHandlesWhatIsQueuedThenDropsTheRepliesHere) {
  Journal journal;
  {
    VendorThread thread(fake_makers(journal));
    // Nothing polls here, so the three objects stay in the reply channel until the thread's
    // destructor empties it after the join.
    for (std::uint32_t w = 1; w <= 3; ++w) thread.send(CreateMessage{w, request_of(w)});
  }
  // Every creation ran before the drop returned; the objects in the replies were dropped by this thread.
  EXPECT_THAT(journal.seen(), ElementsAre("make 1", "make 2", "make 3", "drop 1 on caller", "drop 2 on caller",
                                          "drop 3 on caller"));
}

}  // namespace
}  // namespace ov_vendor

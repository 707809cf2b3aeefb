// This file defines `FakeVendor`, a vendor add-on for tests of the upscaler configuration: a real vendor
// thread behind the same command channel as the vendors' (`vendor_upscalers.hpp`), with scripted
// availability, scripted creation answers and scripted update and evaluation failures. Its instances
// count what is done to them; evaluation copies the job's colour picture into its output picture when
// handed a device, and returns that command buffer, so the blit can be seen in pictures.
//
//   FakeVendor fake;
//   fake.set_availability({.bits = vendor::kDlssSuperResolution});
//   fake.fail_next_creation("out of memory");   // the next creation answers this error
//   ... upscaler::configure(state, fake, ...);
//   fake.wait_idle();                            // every command sent so far is handled
//   fake.counts().creations                      // 1
//
// Instances are destroyed on the vendor thread only when they come back in a release command; the
// counts tell those apart from instances dropped elsewhere.
#pragma once

#include "ov_render/core/vendor_upscalers.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ov_render::testing {

// What the fake's thread and instances did so far.
struct FakeCounts {
  int creations = 0;         // creation commands handled
  int released = 0;          // instances released on the vendor thread
  int released_pictures = 0;  // output pictures released on the vendor thread
  int dropped_elsewhere = 0;  // instances destroyed on another thread
  int updates = 0;
  int evaluations = 0;
  int live = 0;  // instances alive
  std::vector<std::uint64_t> requests;  // the creation request ids, in order
  std::vector<std::uint8_t> kinds;      // their kind indices
  std::optional<bool> last_reset;       // the last evaluation's reset flag
  std::optional<vendor::Evaluation> last_evaluation;  // the last evaluation's record, without its device and encoder
  bool last_had_encoder = false;                      // whether the last evaluation was given the frame's encoder
};

class FakeVendor final : public vendor::VendorUpscalers {
 public:
  FakeVendor();
  ~FakeVendor() override;
  FakeVendor(const FakeVendor&) = delete;
  FakeVendor& operator=(const FakeVendor&) = delete;

  void set_availability(vendor::Availability availability);
  // Without a context no creation may be sent (the renderer drops the job).
  void set_context(bool present);
  // The next creation answers this error instead of an instance.
  void fail_next_creation(std::string error);
  // Every update, or every evaluation, fails with this text until cleared (none).
  void fail_updates(std::optional<std::string> error);
  void fail_evaluations(std::optional<std::string> error);

  // Blocks until every command sent so far is handled and its answer is ready to poll.
  void wait_idle();
  FakeCounts counts() const;
  // Whether the vendor thread has been started (by the first command).
  bool thread_started() const;

  vendor::Availability availability() const override;
  std::uint64_t availability_mark() const override;
  bool has_context() const override;
  void send(vendor::Command command) override;
  std::vector<vendor::Answer> poll_answers() override;

  struct Shared;

 private:
  void run();

  std::shared_ptr<Shared> shared_;
  std::thread thread_;  // started by the first command
};

}  // namespace ov_render::testing

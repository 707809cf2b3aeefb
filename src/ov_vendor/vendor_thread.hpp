// This file defines the vendor thread, on which vendor upscaler objects are made and destroyed (never on the
// render thread), with the messages that go to it (`VendorMessage`: create, retire) and the answers that
// come back (`VendorReply`), and the renderer's per-frame collection of answers (`poll_replies`).
//
//   renderer                                vendor thread
//   send Create{n, request}  ───────────▶  make the object by its kind ─▶ reply {n, object or text}
//   send Retire{object}      ───────────▶  drop the object (no answer)
//   poll_replies: the pending number's reply fills the slot; an object of an abandoned request goes back
//
// The renderer never waits for the thread during frames: sending never blocks and polling takes only what
// is there. Dropping the `VendorThread` closes the command channel, joins the thread (queued messages are
// still handled) and then drops the replies left, objects included, on the dropping thread.
#pragma once

#include "ov_vendor/upscaler.hpp"
#include "ov_vendor/latency/pacer.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace ov_vendor {

struct CreateMessage {
  std::uint64_t request = 0;
  std::unique_ptr<CreateRequest> create;
};
struct RetireMessage {
  std::unique_ptr<VendorUpscaler> object;
};
using VendorMessage = std::variant<CreateMessage, RetireMessage>;

struct VendorReply {
  std::uint64_t request = 0;
  CreateResult result;
};

// How objects are made by kind: `sl_dlss::create` for the DLSS kinds, `xess::create` for XeSS.
struct Makers {
  std::function<CreateResult(CreateRequest)> dlss;
  std::function<CreateResult(CreateRequest)> xess;
};
// The real makers.
Makers vendor_makers();

// An unbounded channel whose sender side can be closed; the receiver takes what is left, then learns it closed.
template <class T>
struct Channel {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> items;  // guarded by mutex
  bool closed = false;  // guarded by mutex
};

// The renderer's handle of the thread `vendor`.
class VendorThread {
 public:
  // Starts the thread; stops the program with "the vendor thread" and the system's error when it cannot.
  explicit VendorThread(Makers makers);
  ~VendorThread();
  VendorThread(const VendorThread&) = delete;
  VendorThread& operator=(const VendorThread&) = delete;

  // Never blocks. After the thread ended the message is dropped here.
  void send(VendorMessage message);
  // The replies already there, in arrival order.
  std::vector<VendorReply> take_replies();

 private:
  std::shared_ptr<Channel<VendorMessage>> commands_;
  std::shared_ptr<Channel<VendorReply>> replies_;
  std::thread thread_;
};

// The thread's body: handles messages in order until the command channel is closed and empty.
void run_vendor_thread(Channel<VendorMessage>& commands, Channel<VendorReply>& replies, const Makers& makers);

// What the reply slot holds: nothing, an upscaler object, or an error text.
using ReplySlot = std::variant<std::monostate, std::unique_ptr<VendorUpscaler>, std::string>;

// Availability bits.
inline constexpr std::uint32_t kAvailableDlss = 1u << 0;
inline constexpr std::uint32_t kAvailableXess = 1u << 1;
inline constexpr std::uint32_t kAvailableFrameGeneration = 1u << 2;

// The renderer's vendor upscaler state, as `vendor_support` makes it (availability.hpp); the renderer keeps
// its own fields beside it.
struct VendorUpscalerState {
  std::uint32_t pending = 0;  // 1 while a creation request is outstanding
  std::uint64_t pending_request = 0;
  std::unique_ptr<VendorThread> thread;  // absent until the first use
  std::optional<std::string> upscaler_text;
  std::optional<std::string> dlss_text;
  std::optional<std::string> xess_text;
  std::optional<std::string> framegen_text;
  ReplySlot reply;
  std::uint32_t framegen_multiplier = 0;  // presented frames per rendered frame (2 or more); 0 unavailable
  bool framegen_dynamic = false;
  std::uint64_t renderer_frame = 0;  // the renderer's side of the state
  ov_gpu::Device device;
  ov_gpu::Queue queue;
  std::uint64_t request_counter = 0;
  std::uint32_t available = 0;
  std::uint32_t vendor_id = 0;
  latency::pacer::LatencyVendor latency_vendor = latency::pacer::LatencyVendor::Neither;
  // How the thread makes objects when it starts; the real makers unless a test puts others.
  Makers makers = vendor_makers();
};

// The state's thread, started on the first call.
VendorThread& spawn_vendor_thread(VendorUpscalerState& state);
void send_to_vendor_thread(VendorThread& thread, VendorMessage message);
// Takes the replies that are there: the pending request's fills the slot, an object of another goes back.
void poll_replies(VendorUpscalerState& state);

}  // namespace ov_vendor

// This file defines the renderer's frame-generation modes: at most one running `FramegenState`, one stopping
// state whose worker is still finishing, and a pending request (`Modes`), with the steps that choose and start
// a mode, feed it the renderer's targets, and stop it without blocking the main thread; and the per-frame
// steps of a running state: taking the next slot, the prepare pass (`frame`), and handing the frame to the
// worker (`hand_over`).
//
// Mode bytes: 0..2 the own generation ("Ombrevel 2x", "3x", "4x"; byte b makes b + 1 frames per real frame),
// 3..7 the vendor's ("DLSS 2x" .. "DLSS Dynamic"), 255 off; 254 in the pending slot means no request. The
// vendor's frame generation runs only where Streamline runs (`vendor::VendorFrameGeneration`, the vendor
// add-ons' table over it; Streamline never starts on this platform): a vendor request it cannot set up, or
// one that fails in a frame, goes on with the own generation with a warning, its effective mode 0.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/output.hpp"
#include "ov_render/core/vendor_framegen.hpp"
#include "ov_render/face/post/framegen_modes.hpp"
#include "ov_render/passes/post/framegen/channel.hpp"
#include "ov_render/passes/post/framegen/resources.hpp"
#include "ov_render/passes/post/framegen/worker.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

namespace ov_render::framegen {

// "Ombrevel 2x" .. "DLSS Dynamic", "off" for 255, "" for other bytes.
std::string_view mode_name(std::uint8_t mode);
// Made frames per real frame of a mode byte: 1 for every one. Own 3x and 4x run as own 2x and keep their
// requested byte, so the frame sync shows the fallback; the vendor's generation makes its own.
std::uint32_t made_frames_of(std::uint8_t mode);

// The vendor's options for a DLSS mode byte (3..7): mode value 1 with 1, 2, 3, 5 frames to generate, or 3
// (dynamic) with 1.
vendor::FramegenOptions vendor_options(std::uint8_t mode);

// The frame's camera (world frames only): its view-projection (reverse depth, infinite far plane) and
// position, as the vendor's constants take them, and the worker's near plane and half-field tangent are read
// from it.
struct VendorCamera {
  Mat4 view_proj{};
  std::array<float, 3> position{};
  std::array<float, 2> jitter{};
};

// What the resources are made from: the renderer's scene depth and velocity (their views, and the targets
// themselves, which the vendor's generation is handed) and the two sizes.
struct Inputs {
  ov_gpu::TextureView depth{}, velocity{};
  Size display{}, render{};
  ov_gpu::Texture depth_target{}, velocity_target{};
};

// The frame taken by the acquire step and completed by `frame`; nanoseconds 0xFFFFFFFF: none.
struct PendingFrame {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = kWakeNanoseconds;
  std::uint64_t frame = 0;
  std::uint32_t slot = 0;
  bool history_reset = false;
  std::uint64_t latency_id = 0;
};

// Without a window: the slots the main thread interpolates between itself.
struct NoWorker {
  std::optional<std::uint32_t> previous, current;
  std::uint32_t consecutive = 0;
  bool reset = false;
};

struct FramegenState {
  NoWorker no_worker;
  // The worker link; no channels without a window.
  std::shared_ptr<Channel<FrameMessage>> messages;
  std::shared_ptr<Channel<std::shared_ptr<const FramegenPipelines>>> replies;
  std::shared_ptr<SurfaceShare> share;
  std::optional<std::thread> thread;                  // none when the thread could not be made
  std::shared_ptr<std::atomic<bool>> thread_running;  // cleared by the thread as it ends
  std::uint8_t vendor_camera_state = 2;               // 0 no previous camera, 1 stored, 2 no vendor generation
  vendor::VendorFrameGeneration* vendor = nullptr;    // the vendor's table while its generation runs
  Mat4 previous_view_proj{};
  std::uint32_t vendor_frames = 0;
  std::uint8_t requested = 0, effective = 0;
  std::chrono::steady_clock::time_point started{};
  PendingFrame pending;
  ov_gpu::Device device;
  ov_gpu::Queue queue;
  std::shared_ptr<std::atomic<std::uint64_t>> handled = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<PresentStats> stats = std::make_shared<PresentStats>();
  std::shared_ptr<const FramegenPipelines> pipelines;
  std::shared_ptr<const FramegenResources> resources;
  std::uint64_t last_handed_over = 0;
  float near_plane = 0.1f;
  float half_fov_tangent = 0.7673270f;
  std::uint32_t made_frames = 1;
  bool reset_pending = true;
  Inputs inputs;

  FramegenState() = default;
  FramegenState(const FramegenState&) = delete;
  FramegenState& operator=(const FramegenState&) = delete;
  // Stops the worker and waits for it.
  ~FramegenState();
};

// Where the modes run: the device, the window surface (none: offscreen) and its description, the targets.
struct ModeHost {
  ov_gpu::Device device;
  ov_gpu::Queue queue;
  std::shared_ptr<OutputSurface> surface;  // none: rendering without a window
  ov_gpu::SurfaceConfiguration description;
  Inputs inputs;
  std::function<void()> notifier{};
  // Makes the thread "present"; none when it cannot be made (tests fail it on purpose).
  std::function<std::optional<std::thread>(std::function<void()>)> spawn{};
  // Configures the window surface for the renderer itself (frame generation off).
  std::function<void()> configure_for_renderer{};
  // The vendor's frame generation a DLSS mode asks; borrowed for the process.
  vendor::VendorFrameGeneration* vendor = &vendor::stand_in_frame_generation();
};

struct Modes {
  std::unique_ptr<FramegenState> running, stopping;
  std::uint8_t pending = kNoRequest;
};

// Whether asking for `mode` would change nothing: it is the pending request, or with none pending the running
// mode's request, or off with nothing running. A caller that asks every frame checks this before it makes a
// host.
bool mode_asked(const Modes& modes, std::uint8_t mode);
// Asks for a mode (255 off): nothing when it is already asked or running (`mode_asked`); with a worker
// running, the switch waits for it (`finish_switch`).
void set_mode(Modes& modes, ModeHost& host, std::uint8_t mode);
// Builds and installs a new state for the mode (255: none), releasing the running one.
void start(Modes& modes, ModeHost& host, std::uint8_t mode);
// The acquire step's part: false while a stopping worker still runs (the renderer renders no frame); once it
// has ended, the stopping state is released and the pending request started.
bool finish_switch(Modes& modes, ModeHost& host);
// Takes the worker's pipelines when they have come and builds the resources; whether resources exist.
bool poll_ready(FramegenState& state);
// Stores the renderer's targets and sizes and rebuilds the resources (once the pipelines exist).
void set_inputs(FramegenState& state, const Inputs& inputs);
void rebuild_resources(FramegenState& state);
// Deposits the pacer's hook for the worker and wakes it; without a worker the hook is dropped.
void set_present_hook(FramegenState& state, std::shared_ptr<PresentHook> hook);
// Sets the stop flag, sends a wake (blocking) and waits for the thread.
void stop_worker(FramegenState& state);

// The acquire step's allocation: when the resources exist and the worker has handled the last frame, the next
// frame number and slot (number mod 3) become the pending frame; false while the worker is busy.
bool take_frame(FramegenState& state, std::chrono::steady_clock::time_point now);
// After the frame's interface is recorded: a camera's near plane (column 3, row 2 of its view-projection, at
// least 1e-4) and half-field tangent (1 / the length of row 1's first three elements, 1 when 0) are kept for
// the worker; interface-only frames give no camera and keep the last ones. Then, for a pending frame, the
// history reset (asked, pending after new resources, or a size changed since the resources); then in a DLSS
// state the vendor's frame token, constants and four tags on the frame's own command buffer (a failure
// switches it off with a warning and the own generation takes over from the next frame), else the prepare
// pass and without a worker the luma pyramid and the bookkeeping. Without a camera the vendor is given the
// identity at position 0. `drawn` is the corner of the render-size targets the frame drew (the scene size at
// the dynamic scale): the vendor's depth and motion tags cover no more of them than that. In a DLSS state the
// frame's encoder is handed to Streamline's tags as its raw command buffer: the layer records nothing of the
// textures in it afterwards.
void frame(FramegenState& state, ov_gpu::CommandEncoder& encoder, bool reset_request,
           std::chrono::steady_clock::time_point instant, std::uint64_t latency_id, Size drawn,
           const VendorCamera* camera = nullptr);
// Sends the pending frame to the worker (blocking while 4 wait); without a worker, or when it is gone, the
// frame counts as handled at once.
void hand_over(FramegenState& state);

}  // namespace ov_render::framegen

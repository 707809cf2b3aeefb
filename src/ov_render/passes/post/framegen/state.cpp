/*
 * Switches between frame-generation modes without blocking the caller and passes each real frame
 * to a presenting worker, or handles it on the calling thread when there is no window. `set_mode`
 * parks a state that has a worker in `stopping`, and `finish_switch` starts the pending request
 * once that worker has ended. Each frame then goes through `take_frame`, `frame` and `hand_over`
 * in that order, with `pending` carrying its number, slot and times between them. The counter
 * `handled` paces this: no new frame is taken until it has caught up with `last_handed_over`. A
 * vendor failure, at set-up or within a frame, drops the state to the own generation.
 */
#include "ov_render/passes/post/framegen/state.hpp"

#include "ov_base/log.hpp"
#include "ov_gpu/raw.hpp"
#include "ov_render/passes/post/framegen/passes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <expected>
#include <string>
#include <system_error>
#include <utility>

namespace ov_render::framegen {

namespace {

constexpr std::string_view kTarget = "ov_render::framegen";

// Indexed by the mode byte itself, so the order is fixed: 0..2 are the own modes and 3..7 the
// vendor's.
constexpr std::array<std::string_view, 8> kNames = {"Ombrevel 2x", "Ombrevel 3x", "Ombrevel 4x", "DLSS 2x",
                                                     "DLSS 3x",     "DLSS 4x",     "DLSS 6x",     "DLSS Dynamic"};

// `host.spawn` takes the place of the real thread when it is set. A failed `std::thread` becomes
// an empty optional here, so that `start` can log it and carry on instead of throwing.
std::optional<std::thread> spawn_thread(ModeHost& host, std::function<void()> body) {
  if (host.spawn) return host.spawn(std::move(body));
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

// Sends an empty message so that a worker waiting on the channel looks at the shared state again.
// When the send fails, the configure request is marked as met, because `take_frame` refuses frames
// for as long as the two counters differ.
void wake(FramegenState& state) {
  if (!state.messages) return;
  if (!state.messages->send(FrameMessage{})) {
    // The worker is gone: nothing will configure the surface for the request.
    state.share->configured.store(state.share->configure_requested.load());
  }
}

}  // namespace

std::string_view mode_name(std::uint8_t mode) {
  if (mode == kModeOff) return "off";
  return mode < kNames.size() ? kNames[mode] : std::string_view{};
}

std::uint32_t made_frames_of(std::uint8_t) { return 1; }

FramegenState::~FramegenState() {
  // The worker is joined before the vendor's generation is switched off, so the thread has ended
  // by the time the vendor's resources are freed.
  stop_worker(*this);
  // A DLSS state switches the vendor's generation off and frees its resources.
  if (vendor != nullptr && vendor_camera_state != 2) vendor::switch_off(*vendor);
}

void stop_worker(FramegenState& state) {
  if (!state.messages) return;
  // Channels without a thread mean that the thread could not be made. There is nothing to join, so
  // closing the channel is enough.
  if (!state.thread) {
    state.messages->close();
    return;
  }
  // The flag is set before the wake: a worker woken first could look, find no stop and go back to
  // waiting, and the join below would hang.
  state.share->stop.store(true);
  wake(state);
  if (state.thread && state.thread->joinable()) state.thread->join();
}

bool mode_asked(const Modes& modes, std::uint8_t mode) {
  if (modes.pending != kNoRequest) return mode == modes.pending;
  // Compares with the requested byte and not the effective one. A DLSS 3x state that fell back to
  // the own generation still answers true for 4, so asking every frame doesn't restart it.
  if (modes.running) return mode == modes.running->requested;
  return mode == kModeOff;
}

void set_mode(Modes& modes, ModeHost& host, std::uint8_t mode) {
  if (mode_asked(modes, mode)) return;
  // While a worker is stopping, only the request changes: asking for 2 and then 0 leaves 0, and 2
  // is never started.
  if (modes.stopping) {
    modes.pending = mode;
    return;
  }
  std::unique_ptr<FramegenState> old = std::move(modes.running);
  // The join could block the caller, so the state is only told to stop here. It stays alive in
  // `stopping` until `finish_switch` finds its thread ended.
  if (old && old->thread) {
    old->share->stop.store(true);
    wake(*old);
    modes.stopping = std::move(old);
    modes.pending = mode;
    return;
  }
  // A state without a thread has nothing to wait for and is released before its successor is
  // built.
  old.reset();
  start(modes, host, mode);
}

namespace {

// The vendor's set-up of a DLSS mode: Streamline running, its two feature functions, the options.
std::expected<void, std::string> start_vendor(vendor::VendorFrameGeneration& v, std::uint8_t mode) {
  if (!v.running()) return std::unexpected(std::string("Streamline isn't running"));
  // Both functions are looked up before an option is set, so a missing one leaves the vendor's
  // options untouched. A nonzero code is a refused lookup; code 0 with nothing present is reported
  // as "null".
  for (const std::string_view name : {std::string_view("slDLSSGSetOptions"), std::string_view("slDLSSGGetState")}) {
    const vendor::Resolved r = v.resolve(name);
    if (r.code != 0) return std::unexpected(vendor::call_error(name, r.code));
    if (!r.present) return std::unexpected(fmt::format("{}: null", name));
  }
  std::lock_guard lock(v.lock());
  if (const std::int32_t c = v.set_options(vendor::kFrameGenerationViewport, vendor_options(mode)); c != 0) {
    return std::unexpected(vendor::call_error("slDLSSGSetOptions", c));
  }
  return {};
}

// Streamline's code for a command buffer that isn't a Vulkan one ("Vulkan API error").
constexpr std::int32_t kNoVulkanCommands = 9;

// A tagged texture moved, through the layer's own tracking, into the sampled layout its record states.
vendor::FramegenResource sampled(ov_gpu::CommandEncoder& encoder, const ov_gpu::Texture& texture,
                                 const ov_gpu::TextureView& view) {
  ov_gpu::transition(encoder, texture, ov_gpu::RawUse::Sampled);
  // The layout follows the texture's format, not its role: a scene depth kept in a colour format
  // gets the shader-read layout.
  const bool depth = texture.valid() && ov_gpu::is_depth(texture.format());
  return {texture, view, depth ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
}

// One DLSS frame's vendor calls; the error text of the first that fails.
std::expected<void, std::string> vendor_frame(FramegenState& s, ov_gpu::CommandEncoder& encoder, bool reset_request,
                                              std::uint64_t latency_id, Size drawn, const VendorCamera* camera) {
  const FrameSlot& slot = s.resources->slots.at(s.pending.slot);
  // The depth and motion are read by Streamline now, the two pictures until the frame is presented; the
  // pictures are moved too, so that their records can say the layout the frame leaves them in.
  const std::array<vendor::FramegenResource, 4> resources = {
      sampled(encoder, s.inputs.depth_target, s.inputs.depth),
      sampled(encoder, s.inputs.velocity_target, s.inputs.velocity),
      sampled(encoder, slot.hudless, slot.hudless_view),
      sampled(encoder, slot.interface_layer, slot.interface_view),
  };
  // Checked before the frame is counted or a token is taken, so a device or image without a native
  // handle ends the frame with no vendor call made.
  const bool native = ov_gpu::raw_device(s.device).has_value() &&
                      std::ranges::all_of(resources, [](const vendor::FramegenResource& r) {
                        return ov_gpu::native_image(r.texture).has_value();
                      });
  if (!native) return std::unexpected(std::string("DLSS needs Vulkan"));
  s.vendor_frames += 1;
  // The latency id names the frame when there is one, otherwise the state's own count does: with
  // ids of 0 the first three frames get 1, 2 and 3. The count advances in both cases.
  const auto index = static_cast<std::uint32_t>(latency_id != 0 ? latency_id : s.vendor_frames);
  const VendorCamera none{.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  const VendorCamera& c = camera != nullptr ? *camera : none;
  // Must be read before the next line overwrites the stored matrix. The first vendor frame and a
  // reset frame use their own matrix as the previous one, which gives no camera motion between the
  // two.
  const Mat4 previous = s.vendor_camera_state == 1 && !reset_request ? s.previous_view_proj : c.view_proj;
  s.previous_view_proj = c.view_proj;
  s.vendor_camera_state = 1;
  const vendor::FramegenConstants constants =
      vendor::framegen_constants(c.view_proj, previous, c.position, c.jitter, reset_request);
  const Size display = s.inputs.display;
  // At a dynamic scale below the render scale the scene fills only a corner of the depth and motion targets;
  // what lies past it is an older frame's.
  const Size scene{std::max(std::min(s.inputs.render.width, drawn.width), 1u),
                   std::max(std::min(s.inputs.render.height, drawn.height), 1u)};
  // The tags point into `resources`, which therefore has to live until `set_tags` has returned.
  const std::array<vendor::FramegenTag, 4> tags = {{
      {0, 0, {0, 0, scene.width, scene.height}, &resources[0]},
      {1, 0, {0, 0, scene.width, scene.height}, &resources[1]},
      {2, 1, {0, 0, display.width, display.height}, &resources[2]},
      {23, 1, {0, 0, display.width, display.height}, &resources[3]},
  }};
  // One lock covers token, constants and tags, since the last two belong to the token taken first.
  std::lock_guard lock(s.vendor->lock());
  vendor::FrameToken token = nullptr;
  if (const std::int32_t r = s.vendor->new_frame_token(token, index); r != 0) {
    return std::unexpected(vendor::call_error("slGetNewFrameToken", r));
  }
  if (const std::int32_t r = s.vendor->set_constants(constants, token, vendor::kFrameGenerationViewport); r != 0) {
    return std::unexpected(vendor::call_error("slSetConstants", r));
  }
  // The depth and motion must be read where the frame's passes wrote them, before anything later overwrites
  // them: the tags go on the frame's own commands.
  const std::optional<VkCommandBuffer> commands = ov_gpu::native_commands(encoder);
  // An encoder without a Vulkan command buffer takes the same error path as a refused tag call,
  // under a code of its own.
  const std::int32_t tagged = commands ? s.vendor->set_tags(token, vendor::kFrameGenerationViewport, tags, *commands)
                                       : kNoVulkanCommands;
  if (tagged != 0) return std::unexpected(vendor::call_error("DLSS frame generation's tags", tagged));
  return {};
}

}  // namespace

// A factor of N asks for N - 1 generated frames per real one: byte 6, "DLSS 6x", gives 5. Bytes
// outside 3..7 get the default options.
vendor::FramegenOptions vendor_options(std::uint8_t mode) {
  switch (mode) {
    case 3: return {.mode = 1, .frames_to_generate = 1};
    case 4: return {.mode = 1, .frames_to_generate = 2};
    case 5: return {.mode = 1, .frames_to_generate = 3};
    case 6: return {.mode = 1, .frames_to_generate = 5};
    case 7: return {.mode = 3, .frames_to_generate = 1};
    default: return {};
  }
}

void start(Modes& modes, ModeHost& host, std::uint8_t mode) {
  if (mode == kModeOff) {
    modes.running.reset();
    // The surface is left alone while a stopping worker may still present to it. `finish_switch`
    // releases that state before it calls `start`, so the condition holds by then.
    if (host.surface && !modes.stopping && host.configure_for_renderer) host.configure_for_renderer();
    return;
  }
  auto s = std::make_unique<FramegenState>();
  s->device = host.device;
  s->queue = host.queue;
  const ov_gpu::TextureFormat format = ov_gpu::linear_form(host.description.format);
  if (!host.surface) {
    // Without a window the pipelines are made here, so `set_inputs` at the end can build the
    // resources at once, given valid depth and velocity views. With a window they come later as
    // the worker's reply.
    s->pipelines = pipelines(host.device, format != ov_gpu::TextureFormat::Undefined ? format
                                                                                     : ov_gpu::TextureFormat::Rgba8Unorm);
  } else {
    s->messages = std::make_shared<Channel<FrameMessage>>(kFrameChannelCapacity);
    s->replies = std::make_shared<Channel<std::shared_ptr<const FramegenPipelines>>>();
    s->share = std::make_shared<SurfaceShare>();
    s->share->configuration = host.description;
    // True before the thread exists, so `finish_switch` can't take a worker that has yet to begin
    // for one that has ended.
    s->thread_running = std::make_shared<std::atomic<bool>>(true);
    WorkerContext context{.replies = s->replies,
                          .messages = s->messages,
                          .description = host.description,
                          .device = host.device,
                          .queue = host.queue,
                          .surface = host.surface,
                          .share = s->share,
                          .handled = s->handled,
                          .notifier = host.notifier ? host.notifier : [] {},
                          .stats = s->stats,
                          .format = format};
    // The thread holds its own reference to the flag and clears it last, after `run_worker` has
    // returned. The join that follows in `finish_switch` is therefore short.
    auto running = s->thread_running;
    s->thread = spawn_thread(host, [context = std::move(context), running]() mutable {
      run_worker(std::move(context));
      running->store(false);
    });
    if (!s->thread) {
      // No worker: the renderer keeps presenting by itself; the reply never comes.
      ov_base::log(ov_base::LogLevel::Warn, kTarget, "framegen: {}: the thread \"present\" could not be made",
                   mode_name(mode));
      s->thread_running->store(false);
      s->messages->close();
    }
  }
  // The own generation is the starting point, and only a completed vendor set-up below replaces
  // these two values. `made_frames_of` gives 1 for DLSS bytes too.
  s->vendor_camera_state = 2;
  s->effective = 0;
  // Without a surface a DLSS byte runs the own generation with no warning, as the vendor isn't
  // asked.
  if (host.surface && mode >= 3 && mode <= 7) {
    if (auto set_up = start_vendor(*host.vendor, mode); set_up) {
      ov_base::log(ov_base::LogLevel::Info, "ov_vendor::sl_dlssg", "framegen: {} (Streamline)", mode_name(mode));
      s->vendor = host.vendor;
      s->vendor_camera_state = 0;
      s->effective = mode;
    } else {
      ov_base::log(ov_base::LogLevel::Warn, kTarget, "framegen: {}: {}; ours instead", mode_name(mode), set_up.error());
    }
  }
  modes.running.reset();
  s->requested = mode;
  s->started = std::chrono::steady_clock::now();
  s->made_frames = made_frames_of(mode);
  s->reset_pending = true;
  modes.running = std::move(s);
  // Comes last because the resources are built with `made_frames`, set just above.
  set_inputs(*modes.running, host.inputs);
}

bool finish_switch(Modes& modes, ModeHost& host) {
  if (!modes.stopping) return true;
  // Never waits: the caller asks again later. Once the flag is false, the reset below joins a
  // thread that has only its exit left.
  if (modes.stopping->thread_running && modes.stopping->thread_running->load()) return false;
  modes.stopping.reset();
  // The request is cleared before `start`, so that `mode_asked` goes by the new running state from
  // then on.
  const std::uint8_t pending = std::exchange(modes.pending, kNoRequest);
  if (pending != kNoRequest) {
    start(modes, host, pending);  // "off" configures the surface for the renderer itself
  } else if (!modes.running && host.surface && host.configure_for_renderer) {
    host.configure_for_renderer();
  }
  return true;
}

bool poll_ready(FramegenState& state) {
  // The reply is looked for only until the pipelines have come. The result can still be false
  // afterwards, when the depth or velocity view isn't valid.
  if (!state.pipelines && state.replies) {
    if (auto p = state.replies->try_receive()) {
      state.pipelines = std::move(*p);
      rebuild_resources(state);
    }
  }
  return state.resources != nullptr;
}

void set_inputs(FramegenState& state, const Inputs& inputs) {
  state.inputs = inputs;
  rebuild_resources(state);
}

void rebuild_resources(FramegenState& state) {
  // Returning early keeps the resources already there, even if the sizes in `inputs` have changed.
  // `frame` compares the two sizes and resets the history in that case.
  if (!state.pipelines || !state.inputs.depth.valid() || !state.inputs.velocity.valid()) return;
  // Replaces the pointer and not the object: messages already sent hold their own reference, so
  // the worker can finish them on the old resources.
  state.resources = resources(state.device, state.queue, state.pipelines,
                              {.display_width = state.inputs.display.width,
                               .display_height = state.inputs.display.height,
                               .render_width = state.inputs.render.width,
                               .render_height = state.inputs.render.height,
                               .scene_depth = state.inputs.depth,
                               .velocity = state.inputs.velocity,
                               .near_plane = state.near_plane,
                               .half_fov_tangent = state.half_fov_tangent,
                               .made_frames = state.made_frames});
  // The new slots hold no earlier frame, so neither the worker's history nor the pair of slots
  // kept without a worker may carry over.
  state.reset_pending = true;
  state.no_worker = {};
}

void set_present_hook(FramegenState& state, std::shared_ptr<PresentHook> hook) {
  if (!state.messages) return;
  {
    // The lock ends before the wake, whose send can block while the channel is full.
    std::lock_guard lock(state.share->hook_mutex);
    state.share->hook = std::move(hook);
  }
  wake(state);
}

bool take_frame(FramegenState& state, std::chrono::steady_clock::time_point now) {
  // At most one frame is with the worker: after frame 3 is handed over, this refuses until
  // `handled` reads 3.
  if (!state.resources || state.handled->load() != state.last_handed_over) return false;
  if (state.share && state.share->configure_requested.load() != state.share->configured.load()) return false;
  const FrameMessage at = frame_at(now);
  // Frame 1 gets slot 1, frame 2 slot 2 and frame 3 slot 0. `last_handed_over` moves only in
  // `hand_over`, so a frame taken but never handed over gives its number to the next one.
  state.pending = {.seconds = at.seconds,
                   .nanoseconds = at.nanoseconds,
                   .frame = state.last_handed_over + 1,
                   .slot = static_cast<std::uint32_t>((state.last_handed_over + 1) % kSlots),
                   .history_reset = false,
                   .latency_id = 0};
  return true;
}

void frame(FramegenState& state, ov_gpu::CommandEncoder& encoder, bool reset_request,
           std::chrono::steady_clock::time_point instant, std::uint64_t latency_id, Size drawn,
           const VendorCamera* camera) {
  if (camera != nullptr) {
    const Mat4& m = camera->view_proj;
    state.near_plane = m[14] > 1e-4f ? m[14] : 1e-4f;
    // Matrices are stored by columns, so 1, 5 and 9 are row 1. A camera's rotation leaves the
    // row's length unchanged, so only the projection's vertical scale remains: a length of 2 gives
    // a tangent of 0.5.
    const float row = std::sqrt(m[1] * m[1] + m[5] * m[5] + m[9] * m[9]);
    state.half_fov_tangent = row > 0.0f ? 1.0f / row : 1.0f;
  }
  if (!state.pipelines || !state.resources || state.pending.nanoseconds == kWakeNanoseconds) return;
  const FramegenResources& r = *state.resources;
  const bool sizes_changed = r.sizes.display != state.inputs.display || r.sizes.render != state.inputs.render;
  const FrameMessage at = frame_at(instant);
  // Read before `reset_pending` is cleared below, so a reset left by new resources reaches exactly
  // one frame.
  state.pending.history_reset = reset_request || state.reset_pending || sizes_changed;
  state.pending.seconds = at.seconds;
  state.pending.nanoseconds = at.nanoseconds;
  state.pending.latency_id = latency_id;
  state.reset_pending = false;
  if (state.vendor_camera_state != 2 && state.vendor != nullptr) {
    if (auto done = vendor_frame(state, encoder, reset_request, latency_id, drawn, camera); !done) {
      ov_base::log(ov_base::LogLevel::Warn, kTarget, "framegen: {}: {}; ours from now on", mode_name(state.effective),
                   done.error());
      vendor::switch_off(*state.vendor);
      // Clearing the pointer keeps the destructor from switching the generation off a second time.
      state.vendor = nullptr;
      state.vendor_camera_state = 2;
      state.effective = 0;
      // Set again although it was cleared above: the own generation has no history from vendor
      // frames, so its first frame must start afresh.
      state.reset_pending = true;
    }
    // Both outcomes leave here, so the frame that fails gets no prepare pass and goes to the
    // worker without the vendor flag.
    return;
  }
  record_prepare(encoder, r, state.pending.slot);
  if (!state.messages) {
    luma_pyramid(encoder, r, state.pending.slot);
    // The old current slot moves to previous before it is overwritten. `consecutive` counts the
    // frames since the last reset: 0 for the reset frame, 1 for the next, when the pair belongs
    // together.
    state.no_worker.previous = state.no_worker.current;
    state.no_worker.current = state.pending.slot;
    state.no_worker.consecutive = state.pending.history_reset ? 0 : state.no_worker.consecutive + 1;
  }
}

void hand_over(FramegenState& state) {
  // Taking the frame out empties `pending`, so a second call without a new `take_frame` does
  // nothing.
  PendingFrame p = std::exchange(state.pending, PendingFrame{});
  if (p.nanoseconds == kWakeNanoseconds || !state.resources) return;
  state.last_handed_over = p.frame;
  if (state.messages) {
    FrameMessage m{.seconds = p.seconds,
                   .nanoseconds = p.nanoseconds,
                   .resources = state.resources,
                   .frame = p.frame,
                   .slot = p.slot,
                   .near_plane = state.near_plane,
                   .half_fov_tangent = state.half_fov_tangent,
                   .latency_id = p.latency_id,
                   .history_reset = p.history_reset,
                   .vendor = state.vendor_camera_state != 2};
    if (state.messages->send(std::move(m))) return;
  }
  // Reached without channels or when the send fails. Without this store `take_frame` would wait
  // for ever for a frame that nobody handles.
  state.handled->store(p.frame);
}

}  // namespace ov_render::framegen

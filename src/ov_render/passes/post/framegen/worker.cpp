/*
 * Runs the present loop of frame generation on its own thread and holds the small timing functions
 * that pace it. run_worker builds the pipelines, replies with them, then takes messages in order,
 * applying the shared surface state before it acts on each frame. A frame is presented once right
 * away, its remaining made frames are submitted, and the other presents are slept towards at even
 * offsets. The previous frame's number and resources, kept between messages, decide whether a
 * frame is interpolated.
 */
#include "ov_render/passes/post/framegen/worker.hpp"

#include "ov_render/passes/post/framegen/passes.hpp"

#include <algorithm>
#include <thread>
#include <utility>

namespace ov_render::framegen {

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

Clock::time_point instant_of(const FrameMessage& m) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(m.seconds) +
                                                                        std::chrono::nanoseconds(m.nanoseconds)));
}

// The worker's own state between messages.
struct Worker {
  explicit Worker(WorkerContext& context) : c(context) {}

  WorkerContext& c;
  std::shared_ptr<const FramegenPipelines> pipelines;
  std::shared_ptr<PresentHook> hook;
  // While the shared generation is still 0, the description passed in the context stays in use.
  std::uint64_t seen_generation = 0;
  Clock::time_point start = Clock::now();
  std::optional<double> previous_instant_ms;
  // Compared by pointer. Holding a reference keeps the old object alive, so newly built resources
  // cannot turn up at the same address and pass for the previous ones.
  std::shared_ptr<const FramegenResources> previous_resources;
  std::uint64_t previous_frame = 0;
  std::uint32_t consecutive_count = 0;

  // One present: the made frame or the slot's real picture into the next surface texture.
  void present_to_surface(ov_gpu::CommandEncoder encoder, const FrameMessage& m, std::optional<std::uint32_t> made,
                          bool real_frame) {
    ov_gpu::SurfaceTexture texture = c.surface->get_current_texture();
    const ov_gpu::SurfaceStatus status = texture.status;
    const bool usable = status == ov_gpu::SurfaceStatus::Good || status == ov_gpu::SurfaceStatus::Suboptimal;
    // Suboptimal falls in both groups: the picture is still presented, and a reconfiguration is
    // asked for as well.
    if (status == ov_gpu::SurfaceStatus::Lost || status == ov_gpu::SurfaceStatus::Outdated ||
        status == ov_gpu::SurfaceStatus::Suboptimal) {
      c.share->reconfigure_needed.store(true);
    }
    if (usable && texture.texture.valid()) {
      const ov_gpu::TextureView view = texture.texture.create_view({.format = c.format});
      present(encoder, *m.resources, view, static_cast<std::uint32_t>(m.slot), made);
      c.queue.submit({encoder.finish()});
      if (real_frame && hook) hook->mark(m.latency_id, 5);
      c.surface->present();
      if (real_frame && hook) hook->mark(m.latency_id, 6);
    } else {
      // The encoder may also carry the luma pyramid, the flow and made frame 0, so it is submitted
      // even without a texture to draw to.
      c.queue.submit({encoder.finish()});
    }
    // Statistics and trace advance even when nothing reached the surface, so the number of records
    // per frame does not depend on the surface status.
    const Clock::time_point now = Clock::now();
    {
      std::lock_guard lock(c.stats->mutex);
      // A ring: present 256 overwrites entry 0, while the counter keeps rising.
      c.stats->present_ms[c.stats->presents % c.stats->present_ms.size()] = ms_between(start, now);
      ++c.stats->presents;
      if (real_frame) {
        c.stats->latency_ms[c.stats->latencies % c.stats->latency_ms.size()] =
            static_cast<float>(ms_between(instant_of(m), now));
        ++c.stats->latencies;
      }
    }
    if (c.trace) c.trace({made, real_frame, m.frame, now});
  }

  void frame_done() {
    // Raised before the notifier runs, so a callback that reads the counter already finds this
    // frame in it.
    c.handled->fetch_add(1);
    c.notifier();
  }

  void look_at_share() {
    SurfaceShare& share = *c.share;
    {
      std::lock_guard lock(share.hook_mutex);
      if (share.hook) hook = std::move(share.hook);
    }
    // Refreshed ahead of the configure check below, so a request that comes with a new description
    // configures with that description.
    if (const std::uint64_t g = share.generation.load(); g != seen_generation) {
      std::lock_guard lock(share.mutex);
      c.description = share.configuration;
      seen_generation = g;
    }
    if (const std::uint64_t requested = share.configure_requested.load(); requested != share.configured.load()) {
      c.surface->configure(c.device, c.description);
      // Stored only after configure returns, so a thread that sees its number here finds the
      // surface configured. The value read above is stored, not a fresh load: a request raised
      // meanwhile still differs and is served at the next message.
      share.configured.store(requested);
      c.notifier();
    }
  }

  void handle(FrameMessage m) {
    const double at = instant_ms(m);
    if (previous_instant_ms) {
      const double interval = at - *previous_instant_ms;
      std::lock_guard lock(c.stats->mutex);
      c.stats->smoothed_interval_ms = smoothed_interval(c.stats->smoothed_interval_ms, interval);
    }
    previous_instant_ms = at;
    const auto slot = static_cast<std::uint32_t>(m.slot);
    if (m.vendor) {
      present_to_surface(c.device.create_command_encoder("framegen real (DLSS)"), m, std::nullopt, true);
      frame_done();
      // Makes the next frame without the vendor flag start as not consecutive, even if its number
      // follows on.
      previous_resources.reset();
      return;
    }
    const bool consecutive = !m.history_reset && previous_resources && previous_resources == m.resources &&
                             previous_frame + 1 == m.frame;
    // Frames 1, 2, 3 on the same resources give 0, 1, 2; a reset, a skipped number or other
    // resources give 0 again.
    consecutive_count = consecutive ? consecutive_count + 1 : 0;
    const FramegenResources& r = *m.resources;
    const std::uint32_t n = r.made_frames;
    ov_gpu::CommandEncoder encoder = c.device.create_command_encoder("framegen made");
    luma_pyramid(encoder, r, slot);
    if (consecutive) {
      // Phases split the interval evenly: with n = 2 the made frames lie at 1/3 and 2/3, written
      // at indices 0 and 1.
      for (std::uint32_t k = 1; k <= n; ++k) {
        write_frame_uniform(c.queue, r, k - 1, static_cast<float>(k) / static_cast<float>(n + 1), m.near_plane,
                            m.half_fov_tangent, consecutive_count);
      }
      record_flow(encoder, r, slot);
      made_frame(encoder, r, slot, 0);
      present_to_surface(std::move(encoder), m, 0u, false);
    } else {
      present_to_surface(std::move(encoder), m, std::nullopt, false);
    }
    const Clock::time_point t0 = Clock::now();
    // Made frame 0 already went out with the first present. The others are submitted together
    // before any waiting, and the frame is reported handled before the paced presents begin.
    if (consecutive && n >= 2) {
      ov_gpu::CommandEncoder later = c.device.create_command_encoder("framegen made later");
      for (std::uint32_t k = 1; k < n; ++k) made_frame(later, r, slot, k);
      c.queue.submit({later.finish()});
    }
    frame_done();

    double smoothed = 0;
    {
      std::lock_guard lock(c.stats->mutex);
      smoothed = c.stats->smoothed_interval_ms;
    }
    const double slot_seconds = slot_interval_seconds(smoothed, n);
    const double lead = present_lead_seconds(c.description.present_mode, slot_seconds);
    for (std::uint32_t k = 1; k <= n; ++k) {
      // With a smoothed interval of 30 ms and n = 2 a slot is 10 ms; under Fifo the lead is 2 ms,
      // so the targets are t0 + 8 ms and t0 + 18 ms. A target already past is presented at once.
      const auto target = std::max(
          t0, t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(k * slot_seconds - lead)));
      if (Clock::now() < target) std::this_thread::sleep_until(target);
      ov_gpu::CommandEncoder present_encoder = c.device.create_command_encoder("framegen present");
      // With n = 2 the loop shows made frame 1, then the real picture. Without interpolation the
      // real picture is repeated, and only the last repeat counts as the real frame.
      if (consecutive && k < n) {
        present_to_surface(std::move(present_encoder), m, k, false);
      } else {
        present_to_surface(std::move(present_encoder), m, std::nullopt, k == n);
      }
    }
    previous_frame = m.frame;
    // Must stay last: r and the presents above reach the resources through m.
    previous_resources = std::move(m.resources);
  }
};

}  // namespace

// The remainder is below 10^9, so a real instant cannot equal the wake marker. The instant must
// not precede the clock's epoch, because both parts are stored unsigned.
FrameMessage frame_at(std::chrono::steady_clock::time_point instant) {
  const auto since = instant.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  FrameMessage m;
  m.seconds = static_cast<std::uint64_t>(seconds.count());
  m.nanoseconds = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
  return m;
}

double instant_ms(const FrameMessage& message) {
  return static_cast<double>(message.seconds) * 1000.0 + static_cast<double>(message.nanoseconds) / 1e6;
}

double smoothed_interval(double smoothed, double interval_ms) {
  // Both bounds are exclusive, so a pause or a repeated instant leaves the average alone: 16 with
  // 26 gives 17, 16 with 200 stays 16.
  if (interval_ms > 0.5 && interval_ms < 200.0) smoothed += (interval_ms - smoothed) * 0.1;
  return smoothed;
}

double slot_interval_seconds(double smoothed_ms, std::uint32_t made_frames) {
  return smoothed_ms / static_cast<double>(made_frames + 1) / 1000.0;
}

double present_lead_seconds(ov_gpu::PresentMode mode, double slot_seconds) {
  switch (mode) {
    case ov_gpu::PresentMode::AutoVsync:
    case ov_gpu::PresentMode::Fifo:
    // The quarter applies to slots under 8 ms: 4 ms gives 1 ms, 20 ms is capped at 2 ms.
    case ov_gpu::PresentMode::FifoRelaxed: return std::min(slot_seconds / 4.0, 0.002);
    case ov_gpu::PresentMode::AutoNoVsync:
    case ov_gpu::PresentMode::Immediate:
    case ov_gpu::PresentMode::Mailbox: return 0.0;
  }
  return 0.0;
}

void run_worker(WorkerContext context) {
  if (!context.notifier) context.notifier = [] {};
  Worker w(context);
  w.pipelines = pipelines(context.device, context.format);
  if (!context.replies->send(w.pipelines)) {
    // The renderer is gone: the receive below ends on the closed channel.
  }
  // Restarted here so that present times leave out the building of the pipelines.
  w.start = Clock::now();
  while (true) {
    std::optional<FrameMessage> m = context.messages->receive();
    if (!m) break;
    // The flag is looked at only after a message arrives, so whoever sets it must also send one. A
    // frame received after the flag is set is dropped without a present.
    if (context.share->stop.load()) break;
    w.look_at_share();
    if (m->wake()) continue;
    w.handle(std::move(*m));
  }
  // Later sends fail: the renderer then counts its frames handled itself.
  context.messages->close();
}

}  // namespace ov_render::framegen

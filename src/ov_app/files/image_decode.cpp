#include "ov_app/files/image_decode.hpp"

#include "ov_platform/jobs.hpp"

#include <algorithm>
#include <chrono>

namespace ov_app::files::image_decode {

void DecodeQueue::post(std::uint64_t job, DecodeResult result) {
  const std::lock_guard lock(mutex_);
  results_.push_back({job, std::move(result)});
}

void DecodeQueue::push_waiting(std::uint64_t job, std::vector<std::uint8_t> png) {
  const std::lock_guard lock(mutex_);
  waiting_.push_back({job, std::move(png)});
}

std::optional<DecodeRequest> DecodeQueue::pop_waiting() {
  const std::lock_guard lock(mutex_);
  if (waiting_.empty()) return std::nullopt;
  DecodeRequest request = std::move(waiting_.front());
  waiting_.pop_front();
  return request;
}

std::vector<DecodeOutcome> DecodeQueue::take_results() {
  const std::lock_guard lock(mutex_);
  return std::exchange(results_, {});
}

DecodeResult decode(std::vector<std::uint8_t> png) {
  auto job = ov_assets::image::PngDecode::begin(std::move(png));
  if (!job) return std::unexpected(std::move(job).error());
  for (;;) {
    const auto done = job->step(ov_assets::image::never_pause);
    if (!done) return std::unexpected(done.error());
    if (*done) break;
  }
  ov_assets::image::DecodedImage image;
  image.width = job->width();
  image.height = job->height();
  image.pixels = std::move(*job).take_pixels();
  return image;
}

void spawn_decode_job(std::shared_ptr<DecodeQueue> queue, std::uint64_t job, std::vector<std::uint8_t> png) {
  ov_platform::jobs::spawn([queue = std::move(queue), job, png = std::move(png)]() mutable {
    queue->post(job, decode(std::move(png)));
  });
}

std::vector<DecodeOutcome> run_decode_jobs(DecodeQueue& queue, std::uint64_t& uncollected) {
  bool first = true;
  while (first || ov_platform::jobs::frame_budget_left()) {
    std::optional<DecodeRequest> request = queue.pop_waiting();
    if (!request) break;
    first = false;
    const auto start = std::chrono::steady_clock::now();
    DecodeResult result = decode(std::move(request->png));
    ov_platform::jobs::spend_frame_budget(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    queue.post(request->job, std::move(result));
  }
  std::vector<DecodeOutcome> results = queue.take_results();
  uncollected -= std::min<std::uint64_t>(uncollected, results.size());
  return results;
}

}  // namespace ov_app::files::image_decode

/*
 * Carries PNG decodes through a queue in the lane's byte form. A request is encoded,
 * `answer_request` turns it into answer bytes on a job thread or inside the drain, and
 * `result_of_answer` reads those bytes back when the results are taken. Failures travel the same
 * path as pictures, as answers holding a message, so a caller counting its jobs gets a result for
 * a broken file too. One mutex guards both lists of the queue, and encoding and decoding happen
 * outside it.
 */
#include "ov_app/files/image_decode.hpp"

#include "ov_app/files/png_lane.hpp"
#include "ov_platform/jobs.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

namespace ov_app::files::image_decode {

namespace {

std::vector<std::uint8_t> answer_of(const DecodeResult& result) {
  if (!result) return png_lane::encode_png_failure(result.error());
  const ov_assets::image::DecodedImage& image = *result;
  // The lane carries sides as signed 32-bit numbers, so 2147483647 is the largest that survives
  // the casts below; a larger one would turn negative.
  constexpr std::uint32_t kMaxSide = 0x7fffffffu;
  if (image.width > kMaxSide || image.height > kMaxSide) return png_lane::encode_png_failure("picture too large");
  return png_lane::encode_png_picture(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height),
                                      image.pixels.bytes());
}

}  // namespace

void DecodeQueue::post(std::uint64_t job, const DecodeResult& result) { post_answer(job, answer_of(result)); }

void DecodeQueue::post_answer(std::uint64_t job, std::vector<std::uint8_t> answer) {
  const std::lock_guard lock(mutex_);
  answers_.push_back({job, std::move(answer)});
}

void DecodeQueue::push_waiting(std::uint64_t job, std::span<const std::uint8_t> png) {
  // Encoded before the lock is taken, so a job thread posting an answer does not wait for the
  // copying of a large file.
  std::vector<std::uint8_t> request = png_lane::encode_png_request(png);
  const std::lock_guard lock(mutex_);
  waiting_.push_back({job, std::move(request)});
}

std::optional<DecodeRequest> DecodeQueue::pop_waiting() {
  const std::lock_guard lock(mutex_);
  if (waiting_.empty()) return std::nullopt;
  DecodeRequest request = std::move(waiting_.front());
  waiting_.pop_front();
  return request;
}

std::vector<DecodeOutcome> DecodeQueue::take_results() {
  std::vector<Answer> answers;
  {
    const std::lock_guard lock(mutex_);
    // The whole list is swapped out under the lock and decoded after it is released, so jobs can
    // go on posting meanwhile; what they post now is left for the next call.
    answers = std::exchange(answers_, {});
  }
  std::vector<DecodeOutcome> results;
  results.reserve(answers.size());
  for (Answer& answer : answers) {
    results.push_back({answer.job, result_of_answer(answer.bytes)});
    answer.bytes = {};  // let go of each answer's pixels once read
  }
  return results;
}

DecodeResult decode(std::vector<std::uint8_t> png) {
  auto job = ov_assets::image::PngDecode::begin(std::move(png));
  if (!job) return std::unexpected(std::move(job).error());
  for (;;) {
    const auto done = job->step(ov_assets::image::never_pause);
    if (!done) return std::unexpected(done.error());
    // A step that succeeds with false means the decode is unfinished, so the loop runs until a
    // step reports true or an error.
    if (*done) break;
  }
  ov_assets::image::DecodedImage image;
  image.width = job->width();
  image.height = job->height();
  image.pixels = std::move(*job).take_pixels();
  return image;
}

std::vector<std::uint8_t> answer_request(std::span<const std::uint8_t> request) {
  // A malformed request still yields answer bytes, so the job has something to post under its
  // number.
  std::expected<std::vector<std::uint8_t>, std::string> png = png_lane::decode_png_request(request);
  if (!png) return png_lane::encode_png_failure(png.error());
  return answer_of(decode(std::move(*png)));
}

DecodeResult result_of_answer(std::span<const std::uint8_t> answer) {
  std::expected<png_lane::PngAnswer, std::string> decoded = png_lane::decode_png_answer(answer);
  if (!decoded) return std::unexpected(std::move(decoded).error());
  if (auto* failed = std::get_if<png_lane::PngFailed>(&*decoded)) return std::unexpected(std::move(failed->message));
  const png_lane::PngPicture& picture = std::get<png_lane::PngPicture>(*decoded);
  // Negative sides are refused first, since the cast would make them huge. The product is 64-bit:
  // 65536 × 65536 × 4 would wrap to 0 in 32 bits and match an empty picture, while two sides of
  // 2147483647 still fit.
  if (picture.width < 0 || picture.height < 0 ||
      std::uint64_t{4} * static_cast<std::uint64_t>(picture.width) * static_cast<std::uint64_t>(picture.height) !=
          picture.pixels.size()) {
    return std::unexpected(std::string("picture size and pixels disagree"));
  }
  ov_assets::image::DecodedImage image;
  image.width = static_cast<std::uint32_t>(picture.width);
  image.height = static_cast<std::uint32_t>(picture.height);
  image.pixels = ov_assets::image::ZeroedBytes(picture.pixels.size());
  std::ranges::copy(picture.pixels, image.pixels.bytes().begin());
  return image;
}

void spawn_decode_job(std::shared_ptr<DecodeQueue> queue, std::uint64_t job, std::vector<std::uint8_t> png) {
  std::vector<std::uint8_t> request = png_lane::encode_png_request(png);
  png = {};
  // The job owns a share of the queue, so the queue outlives a caller that lets go of it before
  // the decode ends.
  ov_platform::jobs::spawn([queue = std::move(queue), job, request = std::move(request)]() mutable {
    std::vector<std::uint8_t> answer = answer_request(request);
    request = {};
    queue->post_answer(job, std::move(answer));
  });
}

std::vector<DecodeOutcome> run_decode_jobs(DecodeQueue& queue, std::uint64_t& uncollected) {
  bool first = true;
  while (first || ov_platform::jobs::frame_budget_left()) {
    std::optional<DecodeRequest> request = queue.pop_waiting();
    if (!request) break;
    // Set only once a request was found; from here on, the budget decides whether another is
    // taken.
    first = false;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> answer = answer_request(request->request);
    ov_platform::jobs::spend_frame_budget(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    // Posted before `take_results` runs, so a request decoded here is returned by this same call,
    // behind the answers that were already posted.
    queue.post_answer(request->job, std::move(answer));
  }
  std::vector<DecodeOutcome> results = queue.take_results();
  // Unsigned, so the subtraction is capped: with a count of 2 and three results it takes off 2 and
  // ends at 0 instead of wrapping.
  uncollected -= std::min<std::uint64_t>(uncollected, results.size());
  return results;
}

}  // namespace ov_app::files::image_decode

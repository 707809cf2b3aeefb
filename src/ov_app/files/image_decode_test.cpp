/*
 * Exercises the decode queue along both of its routes: pictures handed to job threads and waiting
 * requests decoded by the drain itself. Small generated PNGs carry their job number in the pixels,
 * so a result delivered under the wrong number shows up in the comparison. Other tests put
 * hand-made answer bytes straight into the queue to pin down what the reading side accepts. The
 * frame budget is state kept outside the queue, so tests that depend on it set it before draining.
 */
#include "ov_app/files/image_decode.hpp"

#include "ov_app/files/png_lane.hpp"
#include "ov_assets/sample/png_writer.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/job_workers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace ov_app::files::image_decode {
namespace {

using ov_assets::sample::kRgb;
using ov_assets::sample::kRgba;
using ov_assets::sample::PngWriter;

// A width × 1 picture whose pixel i is (i, job, 7, 255).
std::vector<std::uint8_t> picture(std::uint32_t width, std::uint8_t job) {
  PngWriter writer{width, 1, 8, ov_assets::sample::kRgba};
  for (std::uint32_t i = 0; i < width; ++i) writer.samples.insert(writer.samples.end(), {std::uint16_t(i), job, 7, 255});
  return writer.bytes();
}

std::vector<std::uint8_t> pixels_of(const DecodeResult& result) {
  // A failed decode gives no bytes, so a comparison with expected pixels fails plainly instead of
  // reading a picture that is not there.
  if (!result) return {};
  const auto bytes = result->pixels.bytes();
  return {bytes.begin(), bytes.end()};
}

// Drains as the main thread does, frame after frame, until every job came back.
std::vector<DecodeOutcome> drain_all(DecodeQueue& queue, std::uint64_t& uncollected) {
  std::vector<DecodeOutcome> all;
  const bool done = ov_platform::testing::eventually([&] {
    // Each attempt stands for a new frame, so it starts with a fresh budget.
    ov_platform::jobs::reset_frame_budget();
    for (DecodeOutcome& outcome : run_decode_jobs(queue, uncollected)) all.push_back(std::move(outcome));
    return uncollected == 0;
  });
  // Giving up is reported here, but the outcomes gathered so far are still returned, which is why
  // callers check their number before indexing.
  EXPECT_TRUE(done);
  return all;
}

TEST(ImageDecode, JobsPostTheirPicturesUnderTheirNumbers) {
  // One worker and several: the outcome must not depend on whether decodes overlap.
  for (const unsigned threads : {1u, 4u}) {
    ov_platform::testing::ScopedJobWorkers workers(threads);
    auto queue = std::make_shared<DecodeQueue>();
    std::uint64_t uncollected = 0;
    for (std::uint8_t job = 0; job < 12; ++job) {
      // Every job gets its own width, from 3 for job 0 to 14 for job 11, so mixed-up pictures
      // cannot pass for one another.
      spawn_decode_job(queue, job, picture(3 + job, job));
      ++uncollected;
    }
    std::vector<DecodeOutcome> outcomes = drain_all(*queue, uncollected);
    ASSERT_EQ(outcomes.size(), 12u);
    // Jobs may finish in any order; sorting by number makes the index equal to the job.
    std::sort(outcomes.begin(), outcomes.end(), [](const auto& a, const auto& b) { return a.job < b.job; });
    for (std::uint8_t job = 0; job < 12; ++job) {
      const DecodeOutcome& outcome = outcomes[job];
      EXPECT_EQ(outcome.job, job);
      ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error();
      EXPECT_EQ(outcome.result->width, 3u + job);
      EXPECT_EQ(outcome.result->height, 1u);
      const std::vector<std::uint8_t> pixels = pixels_of(outcome.result);
      // The last pixel has index width - 1, which is 2 + job: for job 11 the picture is 14 wide
      // and ends in (13, 11, 7, 255).
      EXPECT_EQ(std::vector<std::uint8_t>(pixels.end() - 4, pixels.end()),
                (std::vector<std::uint8_t>{std::uint8_t(2 + job), job, 7, 255}));
    }
  }
}

TEST(ImageDecode, ACorruptPictureStillPostsItsReadersMessage) {
  ov_platform::testing::ScopedJobWorkers workers(2);
  PngWriter broken{4, 4, 8, kRgb};
  // Three samples for each of the 16 RGB pixels, 48 in all.
  broken.samples.assign(4 * 4 * 3, 9);
  broken.cut_idat_to = 10;
  const std::vector<std::uint8_t> cut = broken.bytes();
  const std::vector<std::uint8_t> not_png = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};

  auto queue = std::make_shared<DecodeQueue>();
  spawn_decode_job(queue, 5, cut);
  spawn_decode_job(queue, 6, not_png);
  std::uint64_t uncollected = 2;
  std::vector<DecodeOutcome> outcomes = drain_all(*queue, uncollected);
  ASSERT_EQ(outcomes.size(), 2u);
  std::sort(outcomes.begin(), outcomes.end(), [](const auto& a, const auto& b) { return a.job < b.job; });
  ASSERT_FALSE(outcomes[0].result.has_value());
  ASSERT_FALSE(outcomes[1].result.has_value());
  // The expected message comes from decoding the same bytes directly, so the test holds whatever
  // the wording and proves that the message crosses the lane unchanged.
  EXPECT_EQ(outcomes[0].result.error(), ov_assets::image::decode_png(cut).error());
  EXPECT_EQ(outcomes[1].result.error(), ov_assets::image::decode_png(not_png).error());
  EXPECT_FALSE(outcomes[1].result.error().empty());
}

TEST(ImageDecode, AnEmptyDrainLeavesTheCount) {
  DecodeQueue queue;
  std::uint64_t uncollected = 3;
  EXPECT_TRUE(run_decode_jobs(queue, uncollected).empty());
  // No results means nothing is subtracted, so three jobs still running stay counted.
  EXPECT_EQ(uncollected, 3u);
}

TEST(ImageDecode, WithTheBudgetSpentTheDrainDecodesExactlyOneWaitingRequest) {
  DecodeQueue queue;
  for (std::uint8_t job = 20; job < 23; ++job) queue.push_waiting(job, picture(2, job));
  ov_platform::jobs::reset_frame_budget();
  // Uses up the budget before the drain, so only the rule that the first request is decoded
  // regardless lets one through.
  ov_platform::jobs::spend_frame_budget(4.0);
  // Results of waiting requests are no jobs of the caller's: the count stays at 0.
  std::uint64_t uncollected = 0;
  std::vector<DecodeOutcome> first = run_decode_jobs(queue, uncollected);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].job, 20u);
  EXPECT_EQ(pixels_of(first[0].result), (std::vector<std::uint8_t>{0, 20, 7, 255, 1, 20, 7, 255}));
  EXPECT_EQ(uncollected, 0u);

  // Later frames take the rest, first in first out.
  std::vector<std::uint64_t> jobs;
  // How many requests fit in a frame depends on how long decoding takes, so the numbers are
  // gathered over as many drains as needed and only their order is fixed.
  EXPECT_TRUE(ov_platform::testing::eventually([&] {
    ov_platform::jobs::reset_frame_budget();
    for (const DecodeOutcome& outcome : run_decode_jobs(queue, uncollected)) jobs.push_back(outcome.job);
    return jobs.size() == 2;
  }));
  EXPECT_EQ(jobs, (std::vector<std::uint64_t>{21, 22}));
  // Leaves a fresh budget behind, because the drains above spent from it and it outlives this
  // test.
  ov_platform::jobs::reset_frame_budget();
}

TEST(ImageDecode, ResultsPostedBeforeTheDrainComeFirstInPostingOrder) {
  DecodeQueue queue;
  queue.post(9, std::unexpected(std::string("first")));
  queue.push_waiting(3, picture(1, 3));
  // Posted after request 3 was queued but before it is decoded. That request's answer is appended
  // during the drain, so the order is 9, 8, 3.
  queue.post(8, std::unexpected(std::string("second")));
  std::uint64_t uncollected = 2;
  ov_platform::jobs::reset_frame_budget();
  const std::vector<DecodeOutcome> outcomes = run_decode_jobs(queue, uncollected);
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].job, 9u);
  EXPECT_EQ(outcomes[1].job, 8u);
  EXPECT_EQ(outcomes[2].job, 3u);
  // Three results against a count of 2: the subtraction stops at 0.
  EXPECT_EQ(uncollected, 0u);
}

// The queue holds answers in the "png" lane's byte form and reads them with the lane's decoder: what that
// decoder refuses is a failed picture with its message, and a picture whose pixels do not fit its size fails.
TEST(ImageDecode, AnswersAreReadWithThePngLanesDecoder) {
  DecodeQueue queue;
  const std::vector<std::uint8_t> pixel{1, 2, 3, 4};
  std::vector<std::uint8_t> trailing = png_lane::encode_png_picture(1, 1, pixel);
  // One byte more than the picture needs, which the decoder must refuse rather than ignore.
  trailing.push_back(0);
  queue.post_answer(1, trailing);
  // A 2 × 1 picture needs 8 bytes of pixels and gets 4. The lane's decoder lets this through; the
  // size check in `result_of_answer` catches it.
  queue.post_answer(2, png_lane::encode_png_picture(2, 1, pixel));
  queue.post_answer(3, png_lane::encode_png_failure("not a PNG file"));
  queue.post_answer(4, png_lane::encode_png_picture(1, 1, pixel));
  // An answer of no bytes at all must come out as a failure under its number and not vanish.
  queue.post_answer(5, {});
  const std::vector<DecodeOutcome> outcomes = queue.take_results();
  ASSERT_EQ(outcomes.size(), 5u);
  EXPECT_EQ(outcomes[0].result.error(), "1 bytes left over");
  EXPECT_EQ(outcomes[1].result.error(), "picture size and pixels disagree");
  EXPECT_EQ(outcomes[2].result.error(), "not a PNG file");
  ASSERT_TRUE(outcomes[3].result.has_value());
  EXPECT_EQ(outcomes[3].result->width, 1u);
  EXPECT_EQ(pixels_of(outcomes[3].result), pixel);
  EXPECT_FALSE(outcomes[4].result.has_value());
}

// A job is given the lane's request, not the file's bytes: a request is the bytes with their length first.
TEST(ImageDecode, AJobAnswersTheLanesRequestInTheLanesAnswerForm) {
  const std::vector<std::uint8_t> png = picture(2, 5);
  // Runs the job's work on this thread, without pool or queue, so just the byte forms going in and
  // out are tested.
  const auto answer = png_lane::decode_png_answer(answer_request(png_lane::encode_png_request(png)));
  ASSERT_TRUE(answer.has_value()) << answer.error();
  const auto* decoded = std::get_if<png_lane::PngPicture>(&*answer);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->width, 2);
  EXPECT_EQ(decoded->height, 1);
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint8_t>{0, 5, 7, 255, 1, 5, 7, 255}));
  // The file's bytes alone are no request: the reader's error comes back as a failed answer.
  const auto raw = png_lane::decode_png_answer(answer_request(png));
  // Two levels of failure: the answer itself is well formed, and what it holds is a `PngFailed`.
  ASSERT_TRUE(raw.has_value()) << raw.error();
  EXPECT_TRUE(std::holds_alternative<png_lane::PngFailed>(*raw));
  // The two forms are not interchangeable: the bytes of a failure answer must be refused when read
  // as a request.
  const auto left_over = png_lane::decode_png_request(png_lane::encode_png_answer(png_lane::PngFailed{"x"}));
  EXPECT_FALSE(left_over.has_value());
}

}  // namespace
}  // namespace ov_app::files::image_decode

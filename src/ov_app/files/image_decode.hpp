// This file defines the image-decode worker: PNG bytes turned into RGBA pixels off the frame. A caller hands
// bytes to `spawn_decode_job` with a job number of its own; a job thread decodes them and posts the result to
// the shared `DecodeQueue`; the main thread drains the queue once a frame with `run_decode_jobs` and matches
// results to its slots by job number (they arrive in any order). Requests and answers cross the "png" lane's
// codec (png_lane.hpp): a job is given its request's bytes and posts its answer's bytes, and the drain reads
// each answer with the lane's decoder; an answer that does not decode is a failed picture.
//
// The queue can also hold waiting requests (bytes not given to a job thread); the drain decodes those itself,
// on the calling thread, within the frame budget of the job pool (`ov_platform::jobs::frame_budget_left`),
// always at least one per drain.
//
//   auto queue = std::make_shared<DecodeQueue>();
//   spawn_decode_job(queue, 0, std::move(png_bytes));
//   std::uint64_t uncollected = 1;
//   ...  // once a frame:
//   for (DecodeOutcome& outcome : run_decode_jobs(*queue, uncollected)) { ... outcome.job, outcome.result ... }
#pragma once

#include "ov_assets/image/png.hpp"

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::files::image_decode {

// A decoded picture (8-bit RGBA rows, top to bottom, with its width and height), or the decoder's message.
using DecodeResult = std::expected<ov_assets::image::DecodedImage, std::string>;

// One finished decode: the caller's job number and its result.
struct DecodeOutcome {
  std::uint64_t job = 0;
  DecodeResult result;
};

// One waiting request: the caller's job number and the request's bytes (the lane's form of the PNG bytes).
struct DecodeRequest {
  std::uint64_t job = 0;
  std::vector<std::uint8_t> request;
};

// The answers posted by decode jobs, in the order they were posted, and the requests waiting for the drain.
// Shared by the callers and the job threads; its lock is held only to push or pop, never while decoding.
class DecodeQueue {
 public:
  // Appends a finished decode, in the lane's answer form, to the answers.
  void post(std::uint64_t job, const DecodeResult& result);
  // Appends a job's answer bytes to the answers.
  void post_answer(std::uint64_t job, std::vector<std::uint8_t> answer);
  // Appends a request for the PNG bytes `png` for the drain to decode.
  void push_waiting(std::uint64_t job, std::span<const std::uint8_t> png);
  // The first waiting request, taken; none when nothing waits.
  std::optional<DecodeRequest> pop_waiting();
  // Every answer posted so far, taken and read with the lane's decoder; the answers are left empty.
  std::vector<DecodeOutcome> take_results();

 private:
  struct Answer {
    std::uint64_t job = 0;
    std::vector<std::uint8_t> bytes;
  };
  std::mutex mutex_;
  std::vector<Answer> answers_;        // guarded by mutex_
  std::deque<DecodeRequest> waiting_;  // guarded by mutex_
};

// Decodes PNG bytes, owned, into RGBA through the asset library's reader; a failure carries its message.
DecodeResult decode(std::vector<std::uint8_t> png);

// The lane's job: the answer's bytes for a request's bytes (a request that does not decode fails with the
// reader's message).
std::vector<std::uint8_t> answer_request(std::span<const std::uint8_t> request);

// A decode result from an answer's bytes: the picture, the answer's failure message, or the decoder's error.
// A picture whose pixels are not four bytes for each of its width × height pixels fails.
DecodeResult result_of_answer(std::span<const std::uint8_t> answer);

// Gives the job pool a job that decodes `png` and posts (job, result) to `queue`. A job dropped unrun frees
// its bytes and its share of the queue.
void spawn_decode_job(std::shared_ptr<DecodeQueue> queue, std::uint64_t job, std::vector<std::uint8_t> png);

// The drain, on the main thread once a frame: decodes waiting requests while the calling thread's frame
// budget is left (the first whatever the budget), spending the time each takes, then takes every result
// posted so far and lowers `uncollected` by their number (not below 0: results of waiting requests are not
// the caller's jobs).
std::vector<DecodeOutcome> run_decode_jobs(DecodeQueue& queue, std::uint64_t& uncollected);

}  // namespace ov_app::files::image_decode

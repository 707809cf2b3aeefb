// The download workers of one run: up to four take the plan's steps one at a time, each step tried three
// times, and the first step that fails for good stops every worker from taking another.
#include "ov_app/update/native.hpp"

#include "ov_update/apply.hpp"

#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"

#include <optional>
#include <thread>

namespace ov_app::update::native {
namespace {

constexpr std::size_t kMaxWorkers = 4;
constexpr int kAttempts = 3;

// What the workers of one `fetch_all` share.
struct Shared {
  Shared(const ov_update::Plan& plan, const UpdateSource& source, ov_platform::net::DownloadShare& agent,
         UpdateSlot& slot)
      : plan(plan), source(source), agent(agent), slot(slot) {}

  const ov_update::Plan& plan;
  const UpdateSource& source;
  ov_platform::net::DownloadShare& agent;
  UpdateSlot& slot;
  std::atomic<std::size_t> next_step{0};
  std::mutex mutex;
  std::optional<ov_update::UpdateError> first_error;  // guarded by mutex
};

bool stopped(Shared& shared) {
  std::lock_guard lock(shared.mutex);
  return shared.first_error.has_value();
}

// `fetch_worker`: the loop of one worker.
void fetch_worker(Shared& shared) {
  for (;;) {
    if (stopped(shared)) return;
    const std::size_t step = shared.next_step.fetch_add(1);
    if (step >= shared.plan.steps.size()) return;
    const std::uint64_t planned = shared.plan.step_bytes(step);
    for (int attempt = 1;; ++attempt) {
      ov_update::FetchContext context{shared.source.base_url, shared.source.download, shared.agent,
                                      shared.slot.bytes_done};
      auto applied = ov_update::apply_step(shared.plan, step, context);
      if (applied) {
        // The total follows what was really fetched: a step that found its files in place fetched nothing.
        shared.slot.bytes_total.fetch_add(context.attempt.load());
        shared.slot.bytes_total.fetch_sub(planned);
        break;
      }
      shared.slot.bytes_done.fetch_sub(context.attempt.load());
      if (attempt == kAttempts) {
        std::lock_guard lock(shared.mutex);
        if (!shared.first_error) shared.first_error = std::move(applied).error();
        break;
      }
      ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "update: {}: trying again",
                   ov_base::escape_controls(applied.error().text()));
      std::this_thread::sleep_for(shared.source.retry_waits[static_cast<std::size_t>(attempt - 1)]);
    }
  }
}

}  // namespace

std::expected<void, ov_update::UpdateError> fetch_all(const ov_update::Plan& plan, const UpdateSource& source,
                                                      ov_platform::net::DownloadShare& agent, UpdateSlot& slot) {
  Shared shared(plan, source, agent, slot);
  const std::size_t workers = std::min(plan.steps.size(), kMaxWorkers);
  std::vector<std::jthread> others;
  for (std::size_t i = 1; i < workers; ++i) others.emplace_back([&shared] { fetch_worker(shared); });
  fetch_worker(shared);
  others.clear();  // joins every other worker
  if (shared.first_error) return std::unexpected(std::move(*shared.first_error));
  return {};
}

}  // namespace ov_app::update::native

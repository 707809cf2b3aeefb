/*
 * Commands go through a queue to one thread, which turns creations into instances or scripted
 * errors and destroys what release commands bring back. `send` queues a command, `run` handles
 * them one at a time in order, and `poll_answers` hands over the results. Queue, script and counts
 * sit in one `Shared` block under one mutex. Instances hold that block too, so they can still
 * count themselves after the fake is gone. The mutex is not recursive and instances lock it when
 * they are built and destroyed, so neither may happen while it is held.
 */
#include "ov_render/testing/fake_vendor.hpp"

#include <algorithm>
#include <utility>
#include <variant>

namespace ov_render::testing {

struct FakeVendor::Shared {
  mutable std::mutex mutex;  // guards everything below
  std::condition_variable wake;  // a command arrived, or the fake is closing
  std::condition_variable idle;  // the queue ran empty
  std::deque<vendor::Command> commands;
  // True while a command is off the queue but not finished; an empty queue alone does not mean
  // idle.
  bool busy = false;
  bool closing = false;
  std::vector<vendor::Answer> answers;
  vendor::Availability availability;
  std::uint64_t availability_mark = vendor::fresh_availability_mark();  // a fresh one with each scripted answer
  bool context = true;
  // Used up one per creation, oldest first, unlike the two errors below, which stay until they are
  // replaced.
  std::deque<std::string> creation_errors;
  std::optional<std::string> update_error;
  std::optional<std::string> evaluation_error;
  FakeCounts counts;
  // Set when `run` starts; instances compare their destroying thread with it.
  std::thread::id vendor_thread;
};

namespace {

class FakeInstance final : public vendor::UpscalerInstance {
 public:
  FakeInstance(std::shared_ptr<FakeVendor::Shared> shared, std::uint8_t kind, vendor::JobDescription job)
      : shared_(std::move(shared)), kind_(kind), job_(std::move(job)) {
    std::lock_guard lock(shared_->mutex);
    shared_->counts.live += 1;
  }
  ~FakeInstance() override {
    std::lock_guard lock(shared_->mutex);
    shared_->counts.live -= 1;
    if (std::this_thread::get_id() != shared_->vendor_thread) shared_->counts.dropped_elsewhere += 1;
  }

  std::uint8_t kind() const override { return kind_; }
  std::pair<vendor::PixelSize, vendor::PixelSize> sizes() const override { return {job_.render, job_.display}; }

  std::expected<void, std::string> update(const vendor::JobDescription& job) override {
    std::lock_guard lock(shared_->mutex);
    shared_->counts.updates += 1;
    // A failed update returns before the job is replaced, so the instance keeps its earlier
    // pictures and sizes.
    if (shared_->update_error) return std::unexpected(*shared_->update_error);
    job_ = job;
    return {};
  }

  std::expected<std::optional<ov_gpu::CommandBuffer>, std::string> evaluate(
      const vendor::Evaluation& evaluation) override {
    {
      // The call is recorded before the scripted failure is looked at, so failed evaluations count
      // as well. The lock ends with this block and is not held during the GPU work.
      std::lock_guard lock(shared_->mutex);
      shared_->counts.evaluations += 1;
      shared_->counts.last_reset = evaluation.reset;
      shared_->counts.last_evaluation = evaluation;
      shared_->counts.last_evaluation->device = nullptr;  // borrowed for the call only
      // Taken from the argument, because the stored copy loses its encoder pointer on the next
      // line.
      shared_->counts.last_had_encoder = evaluation.encoder != nullptr;
      shared_->counts.last_evaluation->encoder = nullptr;
      if (shared_->evaluation_error) return std::unexpected(*shared_->evaluation_error);
    }
    // Without a device or with either picture missing there is nothing to copy: the call succeeds
    // with no command buffer.
    if (!evaluation.device || !job_.colour.valid() || !job_.output.valid()) return std::optional<ov_gpu::CommandBuffer>();
    // The vendor's own work is a plain copy: the blit that follows shows it unchanged or sharpened.
    const ov_gpu::Extent3d from = job_.colour.size();
    const ov_gpu::Extent3d to = job_.output.size();
    ov_gpu::CommandEncoder encoder = evaluation.device->create_command_encoder("vendor upscaler");
    ov_gpu::TexelCopyTextureInfo source;
    source.texture = job_.colour;
    ov_gpu::TexelCopyTextureInfo destination;
    destination.texture = job_.output;
    // The copy covers the area both pictures share: from 1280×720 into 1920×1080 it writes
    // 1280×720 texels and leaves the rest of the output as it was.
    encoder.copy_texture_to_texture(source, destination,
                                    {std::min(from.width, to.width), std::min(from.height, to.height), 1});
    return std::optional<ov_gpu::CommandBuffer>(encoder.finish());
  }

 private:
  std::shared_ptr<FakeVendor::Shared> shared_;
  std::uint8_t kind_;
  vendor::JobDescription job_;
};

}  // namespace

FakeVendor::FakeVendor() : shared_(std::make_shared<Shared>()) {}

FakeVendor::~FakeVendor() {
  {
    // Set under the mutex, so the thread cannot miss it between testing its wait condition and
    // going to sleep.
    std::lock_guard lock(shared_->mutex);
    shared_->closing = true;
  }
  shared_->wake.notify_all();
  // The thread works off the commands still queued before it ends, so after the join no further
  // answer can appear.
  if (thread_.joinable()) thread_.join();
  // Answers nobody polled hold instances of this fake: they go with it.
  std::vector<vendor::Answer> left;
  {
    std::lock_guard lock(shared_->mutex);
    // An instance in `answers` owns the block that holds `answers`, a cycle that would keep both
    // alive for good. Moving the answers out breaks it. `left` is declared outside this block so
    // that the instances die after the lock is released, as their destructor takes it; they count
    // as dropped elsewhere.
    left = std::move(shared_->answers);
  }
}

void FakeVendor::set_availability(vendor::Availability availability) {
  std::lock_guard lock(shared_->mutex);
  shared_->availability = std::move(availability);
  // A new mark is drawn even when the availability is the same as before.
  shared_->availability_mark = vendor::fresh_availability_mark();
}

void FakeVendor::set_context(bool present) {
  std::lock_guard lock(shared_->mutex);
  shared_->context = present;
}

void FakeVendor::fail_next_creation(std::string error) {
  std::lock_guard lock(shared_->mutex);
  shared_->creation_errors.push_back(std::move(error));
}

void FakeVendor::fail_updates(std::optional<std::string> error) {
  std::lock_guard lock(shared_->mutex);
  shared_->update_error = std::move(error);
}

void FakeVendor::fail_evaluations(std::optional<std::string> error) {
  std::lock_guard lock(shared_->mutex);
  shared_->evaluation_error = std::move(error);
}

void FakeVendor::wait_idle() {
  std::unique_lock lock(shared_->mutex);
  // Returns at once if no command was ever sent. Commands that arrive during the wait extend it,
  // since the queue must be empty.
  shared_->idle.wait(lock, [&] { return shared_->commands.empty() && !shared_->busy; });
}

FakeCounts FakeVendor::counts() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->counts;
}

bool FakeVendor::thread_started() const { return thread_.joinable(); }

vendor::Availability FakeVendor::availability() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->availability;
}

std::uint64_t FakeVendor::availability_mark() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->availability_mark;
}

bool FakeVendor::has_context() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->context;
}

void FakeVendor::send(vendor::Command command) {
  // `thread_` is not guarded by the mutex, so `send`, `thread_started` and the destructor must not
  // run at the same time on different threads.
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  {
    std::lock_guard lock(shared_->mutex);
    shared_->commands.push_back(std::move(command));
  }
  shared_->wake.notify_one();
}

std::vector<vendor::Answer> FakeVendor::poll_answers() {
  std::lock_guard lock(shared_->mutex);
  // Each answer is handed out once; the stored list is left empty.
  return std::exchange(shared_->answers, {});
}

void FakeVendor::run() {
  std::unique_lock lock(shared_->mutex);
  shared_->vendor_thread = std::this_thread::get_id();
  for (;;) {
    // The wait gives up the mutex while it sleeps and holds it again on return. Closing ends the
    // loop only once the queue is empty.
    shared_->wake.wait(lock, [&] { return shared_->closing || !shared_->commands.empty(); });
    if (shared_->commands.empty()) return;  // closing with nothing left to do
    vendor::Command command = std::move(shared_->commands.front());
    shared_->commands.pop_front();
    shared_->busy = true;
    if (auto* create = std::get_if<vendor::CreateCommand>(&command)) {
      shared_->counts.creations += 1;
      shared_->counts.requests.push_back(create->request);
      shared_->counts.kinds.push_back(create->kind);
      // This result is a placeholder; both branches replace it before the answer is queued.
      vendor::Answer answer{.request = create->request, .result = std::string()};
      if (!shared_->creation_errors.empty()) {
        answer.result = std::move(shared_->creation_errors.front());
        shared_->creation_errors.pop_front();
        shared_->answers.push_back(std::move(answer));
      } else {
        lock.unlock();  // the instance counts itself under the lock
        answer.result = std::make_unique<FakeInstance>(shared_, create->kind, std::move(create->job));
        lock.lock();
        shared_->answers.push_back(std::move(answer));
      }
    } else {
      auto& release = std::get<vendor::ReleaseCommand>(command);
      // Counted before the reset below empties the handle; a release command without an instance
      // adds nothing.
      if (release.instance) shared_->counts.released += 1;
      if (release.picture.valid()) shared_->counts.released_pictures += 1;
      lock.unlock();
      // The instance is destroyed here, on the vendor thread, so it does not count as dropped
      // elsewhere.
      release.instance.reset();
      release.picture = {};
      lock.lock();
    }
    lock.unlock();
    command = vendor::Command{};  // whatever the command still holds goes here, outside the lock
    lock.lock();
    // Cleared only after the answer is queued and the command's leftovers are gone, so `wait_idle`
    // returns with both done.
    shared_->busy = false;
    if (shared_->commands.empty()) shared_->idle.notify_all();
  }
}

}  // namespace ov_render::testing

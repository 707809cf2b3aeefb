/*
 * Hands clipboard work to a worker thread that the first request starts, over one channel each
 * way. Both set and request_paste go through send, which starts the worker if needed, queues the
 * request and wakes the worker; poll_paste picks up pasted text. The handle's side of both
 * channels sits in ends_, which is null until a start succeeds. SharedClipboard guards one handle
 * with a mutex for use from several threads.
 */
#include "ov_devices/clipboard.hpp"

#include "ov_base/log.hpp"

#include <utility>

namespace ov_platform::clipboard {
namespace {

constexpr std::string_view kClipboardTarget = "ov_platform::clipboard";

}  // namespace

Clipboard::Clipboard() : Clipboard(start_thread, x11_worker) {}

Clipboard::Clipboard(ThreadStarter starter, WorkerLoop loop)
    : starter_(starter), loop_(std::move(loop)) {}

Clipboard::~Clipboard() {
  // A handle that never started, or was moved from, has no worker to end.
  if (!ends_) return;
  // The worker ends once the last request sender is gone; it may be asleep on its X connection, so it is
  // woken after the sender is dropped.
  auto wake = ends_->wake;
  ends_.reset();
  wake->notify();
}

Clipboard::Clipboard(Clipboard&&) noexcept = default;

Clipboard& Clipboard::operator=(Clipboard&& other) noexcept {
  if (this != &other) {
    // Takes over the old state, so the old worker is told to end when this block closes, after the
    // new state is in place.
    Clipboard dropped(std::move(*this));
    starter_ = other.starter_;
    loop_ = std::move(other.loop_);
    ends_ = std::move(other.ends_);
  }
  return *this;
}

bool Clipboard::started() {
  if (ends_) return true;
  auto [request_sender, request_receiver] = make_channel<ClipRequest>();
  auto [answer_sender, answer_receiver] = make_channel<std::string>();
  auto wake = std::make_shared<internal::Wakeup>();
  WorkerEnds worker{std::move(request_receiver), std::move(answer_sender), wake};
  // The loop is copied, not moved, so that loop_ is still there for another try after a failed
  // start.
  auto started = starter_("clipboard", [loop = loop_, worker = std::move(worker)]() mutable { loop(std::move(worker)); });
  if (!started) {
    ov_base::log(ov_base::LogLevel::Warn, kClipboardTarget, "clipboard: {}", started.error().message());
    return false;
  }
  ends_ = std::make_unique<Ends>(Ends{std::move(request_sender), std::move(answer_receiver), std::move(wake)});
  return true;
}

bool Clipboard::send(ClipRequest request) {
  if (!started()) return false;
  if (!ends_->requests.send(std::move(request))) return false;
  // Notified only after queuing: a worker woken earlier could find no request and sleep again.
  ends_->wake->notify();
  return true;
}

bool Clipboard::set(std::string text) { return send(ClipRequest{ClipRequest::Kind::Set, std::move(text)}); }

void Clipboard::request_paste() { send(ClipRequest{ClipRequest::Kind::Get, {}}); }

std::optional<std::string> Clipboard::poll_paste() {
  if (!ends_) return std::nullopt;
  return ends_->answers.try_recv();
}

SharedClipboard::SharedClipboard() = default;

SharedClipboard::SharedClipboard(ThreadStarter starter, WorkerLoop loop) : clip_(starter, std::move(loop)) {}

bool SharedClipboard::set_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return false;
  try {
    return clip_.set(std::string(text));
  } catch (...) {
    poisoned_ = true;
    throw;
  }
}

bool set_text(std::string_view text) {
  // Never destroyed: its worker lives until the process ends, and no thread can find it gone at exit.
  static SharedClipboard* const shared = new SharedClipboard();
  return shared->set_text(text);
}

}  // namespace ov_platform::clipboard

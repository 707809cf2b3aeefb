/*
 * Starts and ends the voice chat's capture and playback threads and carries the data between them
 * and their owner. Each `start` moves the thread's channel ends into its body, which finishes a
 * shared `ThreadEnd` last, so `stop` can wait until the body is through. Coded frames arrive over
 * the capture's channel; decode requests go out by `push` and their answers return by `poll`, with
 * a count per slot of those still open. Destruction and move assignment both run `stop`, which has
 * nothing to wait for on a handle that was moved from.
 */
#include "ov_devices/voice.hpp"

#include "ov_base/log.hpp"

namespace ov_platform::voice {
namespace {

constexpr std::string_view kTarget = "ov_platform::voice::native";

// Copies the borrowed bytes, since the request outlives the call. An absent packet stays absent
// and an empty one becomes an empty vector, so the two remain distinct.
std::optional<std::vector<std::uint8_t>> owned(std::optional<std::span<const std::uint8_t>> bytes) {
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace

VoiceIn VoiceIn::start(std::optional<std::string> device, ThreadStarter starter) {
  VoiceIn in;
  in.control_ = std::make_shared<CaptureControl>();
  in.wake_ = std::make_shared<Parker>();
  auto [sender, receiver] = make_channel<VoiceFrame>();
  in.frames_.emplace(std::move(receiver));
  auto end = std::make_shared<ThreadEnd>();
  auto started = starter("ov-voice-in", [device = std::move(device), control = in.control_, sender = std::move(sender),
                                         wake = in.wake_, end]() mutable {
    native::run_capture(std::move(device), std::move(control), std::move(sender), std::move(wake));
    end->finish();
  });
  if (!started) {
    ov_base::log(ov_base::LogLevel::Warn, kTarget, "voice: {}", started.error().message());
    in.control_->status.store(static_cast<std::uint8_t>(CaptureStatus::Failed));
    // `end_` stays null, so `stop` does not wait for a `finish` that no thread will call.
    return in;
  }
  in.end_ = std::move(end);
  return in;
}

VoiceIn& VoiceIn::operator=(VoiceIn&& other) noexcept {
  if (this != &other) {
    // The thread this handle already owns must end before the members it is stopped through are
    // overwritten.
    stop();
    frames_ = std::move(other.frames_);
    control_ = std::move(other.control_);
    wake_ = std::move(other.wake_);
    end_ = std::move(other.end_);
  }
  return *this;
}

VoiceIn::~VoiceIn() { stop(); }

void VoiceIn::stop() {
  // The flag is set before the wake-up, so the woken thread can find it; without `unpark` a
  // sleeping thread would notice only after its park limit.
  if (control_) control_->stop.store(1);
  if (end_) {
    wake_->unpark();
    end_->wait();
  }
  end_.reset();
  wake_.reset();
  control_.reset();
  frames_.reset();
}

VoiceOut VoiceOut::start(ThreadStarter starter) {
  VoiceOut out;
  auto [requests, request_end] = make_channel<VoiceOutRequest>();
  auto [answer_end, answers] = make_channel<DecodedVoice>();
  auto end = std::make_shared<ThreadEnd>();
  auto started = starter("ov-voice-out", [request_end = std::move(request_end), answer_end = std::move(answer_end),
                                          end]() mutable {
    native::run_playback(std::move(request_end), std::move(answer_end));
    end->finish();
  });
  if (!started) {
    // The thread's ends went with the body: requests are dropped when sent, and no answer comes.
    ov_base::log(ov_base::LogLevel::Warn, kTarget, "voice: {}", started.error().message());
  } else {
    out.end_ = std::move(end);
  }
  out.commands_.emplace(std::move(requests));
  out.answers_.emplace(std::move(answers));
  return out;
}

VoiceOut& VoiceOut::operator=(VoiceOut&& other) noexcept {
  if (this != &other) {
    stop();
    commands_ = std::move(other.commands_);
    answers_ = std::move(other.answers_);
    end_ = std::move(other.end_);
    // The counts go with the queues they describe, as later answers are subtracted from them.
    pending_ = other.pending_;
  }
  return *this;
}

VoiceOut::~VoiceOut() { stop(); }

void VoiceOut::stop() {
  // Closing the request queue lets the thread finish what is queued and end; its answers go unread.
  commands_.reset();
  if (end_) end_->wait();
  end_.reset();
  answers_.reset();
}

// The slot's pending count is left alone: it follows decodes, and those queued earlier still lower
// it when their answers are polled.
void VoiceOut::reset(std::size_t slot) {
  if (!commands_ || slot >= kVoiceSlots) return;
  commands_->send(VoiceOutRequest{VoiceOutRequest::Kind::Reset, slot, std::nullopt, std::nullopt});
}

void VoiceOut::push(std::size_t slot, std::optional<std::span<const std::uint8_t>> packet,
                    std::optional<std::span<const std::uint8_t>> next) {
  if (slot >= kVoiceSlots) return;
  ++pending_[slot];
  if (!commands_) return;
  // A send to an ended thread drops the command with its buffers, silently.
  commands_->send(VoiceOutRequest{VoiceOutRequest::Kind::Decode, slot, owned(packet), owned(next)});
}

std::optional<DecodedVoice> VoiceOut::poll() {
  if (!answers_) return std::nullopt;
  std::optional<DecodedVoice> answer = answers_->try_recv();
  // The slot is checked before it serves as an index, and a count of 0 stays 0 instead of
  // wrapping. Two pushes and two answers for slot 3 take its count through 2, 1 and 0.
  if (answer && answer->slot < kVoiceSlots && pending_[answer->slot] > 0) --pending_[answer->slot];
  return answer;
}

}  // namespace ov_platform::voice

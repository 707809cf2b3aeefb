// A stand-in for the clipboard worker that runs on the test's own thread: the handle it makes "starts" its
// worker without a thread, and the test serves the queued requests when it chooses, so every step of a
// copy or a paste is deterministic.
//
//   FakeClipboard fake;
//   TextInput field(nullptr, fake.handle());
//   fake.offer("pasted");             // the next Get answers this
//   field.on_key(...Control+V...);    // queues a Get
//   fake.serve();                     // answers it
//   field.frame_view(view);           // takes the answer
#pragma once

#include "ov_devices/clipboard.hpp"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace ov_platform::testing {

class FakeClipboard {
 public:
  FakeClipboard();

  // A handle whose worker is this fake. Only the latest handle's requests are served.
  clipboard::Clipboard handle();
  // A handle whose worker can never start (the thread start fails).
  static clipboard::Clipboard refusing_handle();

  // Queues the text that the next Get answers; a Get with nothing offered gets no answer.
  void offer(std::string text);
  // Handles every queued request: Set texts are kept, Gets answered from the offers.
  void serve();
  // The texts set so far, oldest first.
  const std::vector<std::string>& set_texts() const { return set_texts_; }
  // How many workers the handles started.
  int starts() const;

 private:
  struct State {
    std::vector<clipboard::WorkerEnds> workers;
  };
  std::shared_ptr<State> state_;
  std::deque<std::string> offers_;
  std::vector<std::string> set_texts_;
};

}  // namespace ov_platform::testing

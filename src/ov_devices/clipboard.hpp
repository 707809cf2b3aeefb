// This file defines `Clipboard`, the handle through which the game reads and writes the system clipboard's
// text without ever waiting for it: a worker thread named "clipboard" does the clipboard work and talks to
// the handle through two queues (requests out, pasted texts back). The text field owns one handle and
// polls its answers once per frame; `set_text` is the process-wide entry for copying from anywhere else.
// Texts passing through here may be private (a join link, a typed password never is: masked fields refuse
// to copy), so they are never logged.
#pragma once

#include "ov_devices/internal/wakeup.hpp"
#include "ov_platform/channel.hpp"
#include "ov_platform/threads.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ov_platform::clipboard {

// One request to a clipboard worker.
struct ClipRequest {
  enum class Kind : std::uint8_t {
    Set = 0,  // replace the clipboard's contents by `text`
    Get = 1,  // read the clipboard's text and answer with it
  };
  Kind kind;
  std::string text;  // the text of a Set; empty for a Get

  friend bool operator==(const ClipRequest&, const ClipRequest&) = default;
};

// The worker's ends of a handle's queues. `wake` is signalled after every request and when the handle is
// dropped, for a worker that waits on other sources (its X connection) as well as on its requests.
struct WorkerEnds {
  Receiver<ClipRequest> requests;
  Sender<std::string> answers;
  std::shared_ptr<internal::Wakeup> wake;
};

// The body of a worker thread; it returns once every request sender is gone.
using WorkerLoop = std::function<void(WorkerEnds)>;

// The worker that serves the X display's CLIPBOARD selection (UTF8_STRING) on a connection of its own.
void x11_worker(WorkerEnds ends);

// A clipboard handle: not started until the first request that needs it starts its worker.
class Clipboard {
 public:
  // A handle whose worker serves the system clipboard.
  Clipboard();
  // A handle whose workers start through `starter` and run `loop` (tests give fakes of either).
  Clipboard(ThreadStarter starter, WorkerLoop loop);
  ~Clipboard();
  Clipboard(Clipboard&&) noexcept;
  Clipboard& operator=(Clipboard&&) noexcept;

  // Starts the worker unless it runs; true when the handle is started. A failed start logs "clipboard: "
  // with the system's error text and is tried again by the next request.
  bool started();
  // Hands `text` to the worker to put on the clipboard; false when it was dropped (no worker, or the worker
  // has ended).
  bool set(std::string text);
  // Asks the worker for the clipboard's text; the answer, if any, arrives through `poll_paste`.
  void request_paste();
  // One waiting answer, without blocking; nothing when none is waiting or the handle never started.
  std::optional<std::string> poll_paste();

 private:
  struct Ends {
    Sender<ClipRequest> requests;
    Receiver<std::string> answers;
    std::shared_ptr<internal::Wakeup> wake;
  };
  bool send(ClipRequest request);

  ThreadStarter starter_;
  WorkerLoop loop_;
  std::unique_ptr<Ends> ends_;  // absent while not started
};

// A clipboard handle that any thread may use, behind a lock. A holder that fails while holding the lock
// (an exception out of the copy) leaves it poisoned: from then on every request is refused.
class SharedClipboard {
 public:
  SharedClipboard();
  SharedClipboard(ThreadStarter starter, WorkerLoop loop);

  // Puts `text` on the clipboard through the worker. True when the request was handed to a running worker;
  // false when no worker could be started, the worker has ended, or the lock is poisoned.
  bool set_text(std::string_view text);

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_
  Clipboard clip_;         // guarded by mutex_
};

// The process-wide entry: `set_text` on one shared handle made on first use and never dropped.
bool set_text(std::string_view text);

}  // namespace ov_platform::clipboard

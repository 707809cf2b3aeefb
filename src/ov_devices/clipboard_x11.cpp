// The clipboard worker on X11: it owns the CLIPBOARD selection while the game's copied text is on it,
// answers other programs' requests for that text (as UTF8_STRING), and asks the owner for the text on a
// paste. X keeps no clipboard contents of its own, so the worker must keep serving while it owns the
// selection: it sleeps in poll() on its X connection and its request queue together. SDL's own X11
// clipboard needs the event thread and blocks for up to a second, which is why the worker has a connection
// of its own.
#include "ov_devices/clipboard.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

namespace ov_platform::clipboard {
namespace {

constexpr std::string_view kX11ClipboardTarget = "ov_platform::clipboard";
constexpr std::string_view kHeldElsewhere =
    "The native clipboard is not accessible due to being held by another party.";
// How long a paste waits for the owning program's answer before it is given up (the game never waits: the
// worker does, and keeps serving meanwhile).
constexpr auto kPasteTimeout = std::chrono::seconds(1);

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct ConnectionDeleter {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

xcb_atom_t intern(xcb_connection_t* c, std::string_view name) {
  const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data());
  XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

class X11Worker {
 public:
  explicit X11Worker(WorkerEnds ends) : ends_(std::move(ends)) {}

  void run() {
    if (!connect()) {
      // Without a display nothing can be copied or pasted; requests are taken and dropped until the handle
      // goes, so that the handle's owner never notices.
      while (ends_.requests.recv()) {
      }
      return;
    }
    while (true) {
      wait();
      ends_.wake->drain();
      while (auto request = ends_.requests.try_recv()) handle(std::move(*request));
      while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(conn_.get())}) handle_event(*event);
      if (in_flight_ && std::chrono::steady_clock::now() >= deadline_) {
        in_flight_ = false;
        --gets_waiting_;
      }
      start_next_get();
      if (ends_.requests.senders_gone()) return;
      if (xcb_connection_has_error(conn_.get())) {
        while (ends_.requests.recv()) {
        }
        return;
      }
    }
  }

 private:
  bool connect() {
    int screen_number = 0;
    conn_.reset(xcb_connect(nullptr, &screen_number));
    if (xcb_connection_has_error(conn_.get())) {
      ov_base::log(ov_base::LogLevel::Warn, kX11ClipboardTarget, "clipboard: cannot open the X display");
      return false;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_.get()));
    for (int i = 0; i < screen_number && it.rem > 0; ++i) xcb_screen_next(&it);
    window_ = xcb_generate_id(conn_.get());
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(conn_.get(), XCB_COPY_FROM_PARENT, window_, it.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, it.data->root_visual, XCB_CW_EVENT_MASK, &events);
    clipboard_ = intern(conn_.get(), "CLIPBOARD");
    utf8_ = intern(conn_.get(), "UTF8_STRING");
    targets_ = intern(conn_.get(), "TARGETS");
    property_ = intern(conn_.get(), "OV_CLIPBOARD");
    // A request bigger than the server takes would need the incremental protocol; such texts are not served.
    max_bytes_ = std::size_t{xcb_get_maximum_request_length(conn_.get())} * 4 - 1024;
    xcb_flush(conn_.get());
    return clipboard_ != XCB_ATOM_NONE && utf8_ != XCB_ATOM_NONE;
  }

  void wait() {
    pollfd fds[2] = {{xcb_get_file_descriptor(conn_.get()), POLLIN, 0}, {ends_.wake->fd(), POLLIN, 0}};
    int timeout_ms = ends_.wake->fd() < 0 ? 20 : -1;
    if (in_flight_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
      timeout_ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }
    ::poll(fds, ends_.wake->fd() < 0 ? 1 : 2, timeout_ms);
  }

  void handle(ClipRequest request) {
    switch (request.kind) {
      case ClipRequest::Kind::Set:
        set(std::move(request.text));
        return;
      case ClipRequest::Kind::Get:
        ++gets_waiting_;
        return;
    }
    ov_base::fatal("clipboard request of unknown kind {}", static_cast<int>(request.kind));
  }

  void set(std::string text) {
    xcb_set_selection_owner(conn_.get(), window_, clipboard_, XCB_CURRENT_TIME);
    const auto cookie = xcb_get_selection_owner(conn_.get(), clipboard_);
    XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(conn_.get(), cookie, nullptr));
    if (!reply || reply->owner != window_) {
      owned_.reset();
      ov_base::log(ov_base::LogLevel::Warn, kX11ClipboardTarget, "clipboard: {}", kHeldElsewhere);
      return;
    }
    owned_ = std::move(text);
  }

  // Answers the oldest waiting paste: from the worker's own text while it owns the selection, else by asking
  // the owner to convert the selection into the worker's property.
  void start_next_get() {
    while (gets_waiting_ > 0 && !in_flight_) {
      if (owned_) {
        answer(*owned_);
        --gets_waiting_;
        continue;
      }
      xcb_convert_selection(conn_.get(), window_, clipboard_, utf8_, property_, XCB_CURRENT_TIME);
      xcb_flush(conn_.get());
      in_flight_ = true;
      deadline_ = std::chrono::steady_clock::now() + kPasteTimeout;
    }
  }

  void answer(std::string_view text) {
    // The clipboard's text ends at its first zero character, as a C string would.
    const auto zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    if (!ov_base::is_valid_utf8(text)) return;
    ends_.answers.send(std::string(text));
  }

  void handle_event(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7F) {
      case XCB_SELECTION_REQUEST:
        serve(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
      case XCB_SELECTION_CLEAR:
        owned_.reset();
        break;
      case XCB_SELECTION_NOTIFY:
        receive(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
        break;
      default:
        break;
    }
  }

  void receive(const xcb_selection_notify_event_t& event) {
    if (!in_flight_) return;
    in_flight_ = false;
    --gets_waiting_;
    if (event.property == XCB_ATOM_NONE) return;  // the owner has no text: no answer
    const auto cookie = xcb_get_property(conn_.get(), 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                         static_cast<std::uint32_t>(max_bytes_ / 4));
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(conn_.get(), cookie, nullptr));
    if (!reply || reply->format != 8 || reply->type != utf8_ || reply->bytes_after != 0) return;
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    answer(std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())), length));
  }

  void serve(const xcb_selection_request_event_t& request) {
    xcb_atom_t property = request.property == xcb_atom_t{XCB_ATOM_NONE} ? request.target : request.property;
    if (!owned_ || request.selection != clipboard_) {
      property = XCB_ATOM_NONE;
    } else if (request.target == targets_) {
      const xcb_atom_t offered[] = {targets_, utf8_};
      xcb_change_property(conn_.get(), XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2,
                          offered);
    } else if (request.target == utf8_ && owned_->size() <= max_bytes_) {
      xcb_change_property(conn_.get(), XCB_PROP_MODE_REPLACE, request.requestor, property, utf8_, 8,
                          static_cast<std::uint32_t>(owned_->size()), owned_->data());
    } else {
      property = XCB_ATOM_NONE;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(conn_.get(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(conn_.get());
  }

  WorkerEnds ends_;
  std::unique_ptr<xcb_connection_t, ConnectionDeleter> conn_;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = XCB_ATOM_NONE;
  xcb_atom_t utf8_ = XCB_ATOM_NONE;
  xcb_atom_t targets_ = XCB_ATOM_NONE;
  xcb_atom_t property_ = XCB_ATOM_NONE;
  std::size_t max_bytes_ = 0;
  std::optional<std::string> owned_;  // the text on the clipboard while this worker owns the selection
  int gets_waiting_ = 0;              // pastes asked for and not yet answered or given up
  bool in_flight_ = false;            // a conversion was asked of the owner and its answer is awaited
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace

void x11_worker(WorkerEnds ends) { X11Worker(std::move(ends)).run(); }

}  // namespace ov_platform::clipboard

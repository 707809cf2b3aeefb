/*
 * Runs vendor object creation and retirement on one worker thread fed by a locked command channel,
 * with results returned through a second channel. The renderer sends numbered requests and polls;
 * poll_replies keeps the pending number's result and sends objects of other requests back to be
 * destroyed on the worker. Shutdown closes the command channel, joins the worker and then empties
 * the replies.
 */
#include "ov_vendor/vendor_thread.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/thread_name.hpp"
#include "ov_vendor/sl_dlss.hpp"
#include "ov_vendor/xess.hpp"

#include <system_error>

namespace ov_vendor {
namespace {

template <class T>
void push(Channel<T>& channel, T item, bool& accepted) {
  {
    std::lock_guard lock(channel.mutex);
    // A closed channel refuses the item, which is then destroyed with this call's parameter, on
    // the sender's thread.
    accepted = !channel.closed;
    if (accepted) channel.items.push_back(std::move(item));
  }
  // Notifies after unlocking, so the woken receiver does not run straight into a held mutex.
  if (accepted) channel.ready.notify_one();
}

}  // namespace

Makers vendor_makers() {
  return Makers{[](CreateRequest r) { return sl_dlss::create(std::move(r)); },
                [](CreateRequest r) { return xess::create(std::move(r)); }};
}

void run_vendor_thread(Channel<VendorMessage>& commands, Channel<VendorReply>& replies, const Makers& makers) {
  for (;;) {
    VendorMessage message;
    {
      // The lock covers only the removal; a slow creation below must not hold up senders.
      std::unique_lock lock(commands.mutex);
      commands.ready.wait(lock, [&] { return !commands.items.empty() || commands.closed; });
      // The wait ended with nothing queued, so the channel is closed; messages queued before
      // closing have been handled by now.
      if (commands.items.empty()) return;
      message = std::move(commands.items.front());
      commands.items.pop_front();
    }
    if (auto* retire = std::get_if<RetireMessage>(&message)) {
      retire->object.reset();  // the object's destructor runs here
      continue;
    }
    auto& create = std::get<CreateMessage>(message);
    CreateRequest request = std::move(*create.create);
    create.create.reset();
    // Read before `request` is moved into the maker.
    const bool dlss = request.kind == VendorKind::Dlss4 || request.kind == VendorKind::Dlss45;
    CreateResult result = dlss ? makers.dlss(std::move(request)) : makers.xess(std::move(request));
    // The renderer only reads replies; its end joins this thread before it drops the ones left.
    std::lock_guard lock(replies.mutex);
    replies.items.push_back(VendorReply{create.request, std::move(result)});
  }
}

VendorThread::VendorThread(Makers makers)
    : commands_(std::make_shared<Channel<VendorMessage>>()), replies_(std::make_shared<Channel<VendorReply>>()) {
  try {
    // The thread shares ownership of the channels and does not capture `this`.
    thread_ = std::thread([commands = commands_, replies = replies_, makers = std::move(makers)] {
      ov_base::set_current_thread_name("vendor");
      run_vendor_thread(*commands, *replies, makers);
    });
  } catch (const std::system_error& e) {
    ov_base::fatal("the vendor thread: {}", e.code().message());
  }
}

VendorThread::~VendorThread() {
  {
    // The flag changes under the mutex; otherwise the worker could test it, miss the change and
    // fall asleep after the notification.
    std::lock_guard lock(commands_->mutex);
    commands_->closed = true;
  }
  commands_->ready.notify_all();
  if (thread_.joinable()) thread_.join();
  // Replies that came after the last poll, objects included, are dropped here.
  std::deque<VendorReply> left;
  {
    std::lock_guard lock(replies_->mutex);
    // Swapped out so that the objects' destructors run after the replies mutex is released.
    left.swap(replies_->items);
  }
}

void VendorThread::send(VendorMessage message) {
  bool accepted = false;
  push(*commands_, std::move(message), accepted);
}

std::vector<VendorReply> VendorThread::take_replies() {
  std::vector<VendorReply> out;
  std::lock_guard lock(replies_->mutex);
  while (!replies_->items.empty()) {
    out.push_back(std::move(replies_->items.front()));
    replies_->items.pop_front();
  }
  return out;
}

VendorThread& spawn_vendor_thread(VendorUpscalerState& state) {
  // The makers are copied here, so changing state.makers later has no effect on a running thread.
  if (state.thread == nullptr) state.thread = std::make_unique<VendorThread>(state.makers);
  return *state.thread;
}

void send_to_vendor_thread(VendorThread& thread, VendorMessage message) { thread.send(std::move(message)); }

void poll_replies(VendorUpscalerState& state) {
  if (state.thread == nullptr) return;
  for (VendorReply& reply : state.thread->take_replies()) {
    // With request 1 abandoned for request 2, reply 1 fails this test and its object is retired,
    // while reply 2 fills the slot. An abandoned error text is simply dropped.
    if (state.pending != 0 && reply.request == state.pending_request) {
      state.pending = 0;
      state.reply = ReplySlot{};  // an object still there is destroyed here
      if (auto* object = std::get_if<std::unique_ptr<VendorUpscaler>>(&reply.result)) {
        state.reply = std::move(*object);
      } else {
        state.reply = std::move(std::get<std::string>(reply.result));
      }
    } else if (auto* object = std::get_if<std::unique_ptr<VendorUpscaler>>(&reply.result)) {
      // The object outlived its request: back to the vendor thread to be dropped there.
      state.thread->send(RetireMessage{std::move(*object)});
    }
  }
}

}  // namespace ov_vendor

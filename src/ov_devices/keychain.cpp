/*
 * Keeps one entry, `session`, in the Secret Service through a worker thread, so that callers never
 * block on it. Each public operation creates a `Pending`, sends it along with the request and
 * returns it at once; `serve` handles the requests one by one and completes each with its result.
 * A read sent after a store through the same handle therefore sees that store. If there is no
 * queue, or sending fails, the operation completes the `Pending` itself.
 */
#include "ov_devices/keychain.hpp"

#include "ov_base/utf8.hpp"
#include "ov_devices/internal/secret_service.hpp"

namespace ov_platform::keychain {
namespace {

constexpr std::string_view kSession = "session";

// A locked collection, for example, arrives as `Unreachable` and leaves as `Unavailable`.
StorageError error_of(const internal::SecretFailure& failure) {
  return {failure.kind == internal::SecretFailure::Kind::Unreachable ? StorageErrorKind::Unavailable
                                                                     : StorageErrorKind::Failed,
          "keychain: " + failure.description};
}

DataResult get(const std::string& service, const std::string& name) {
  auto secret = internal::lookup_secret(service, name);
  if (!secret) return std::unexpected(error_of(secret.error()));
  // Two levels are told apart: the outer one is failure, the inner one absence, which is a
  // successful answer. An empty secret is present, with zero bytes.
  if (!secret->has_value()) return DataResult(std::nullopt);
  const std::vector<std::uint8_t>& bytes = **secret;
  // The bytes in the store need not be text, so they are checked on the way out. The check only
  // borrows them; they are moved into the result afterwards.
  if (!ov_base::is_valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    return std::unexpected(StorageError{StorageErrorKind::Failed, "keychain: a stored secret is not text"});
  }
  return DataResult(std::move(*secret));
}

DoneResult set(const std::string& service, const std::string& name, const std::string& secret) {
  auto stored = internal::store_secret(service, name,
                                       std::span(reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size()));
  if (!stored) return std::unexpected(error_of(stored.error()));
  return {};
}

DoneResult remove(const std::string& service, const std::string& name) {
  auto cleared = internal::clear_secret(service, name);
  if (!cleared) return std::unexpected(error_of(cleared.error()));
  return {};
}

void serve(Receiver<KeychainRequest> requests, const std::string& service) {
  // `recv` yields nothing once the senders are gone, which ends the loop and with it the thread.
  while (auto request = requests.recv()) {
    if (auto* get_request = std::get_if<GetRequest>(&*request)) {
      complete_pending(std::move(get_request->reply), get(service, get_request->name));
    } else if (auto* set_request = std::get_if<SetRequest>(&*request)) {
      complete_pending(std::move(set_request->reply), set(service, set_request->name, set_request->secret));
    } else if (auto* delete_request = std::get_if<DeleteRequest>(&*request)) {
      complete_pending(std::move(delete_request->reply), remove(service, delete_request->name));
    }
  }
}

const StorageError kNoThread{StorageErrorKind::Unavailable, "keychain: no keychain thread"};

}  // namespace

Keychain start() { return start_for_service("Ombrevel", &start_thread); }

Keychain start_for_service(std::string service, ThreadStarter starter) {
  auto [sender, receiver] = make_channel<KeychainRequest>();
  // The lambda is `mutable` because it moves the receiver out of its capture, so it can run only
  // once.
  auto started = starter("secrets", [receiver = std::move(receiver), service = std::move(service)]() mutable {
    serve(std::move(receiver), service);
  });
  // The handle then holds no queue, and every later request is answered with `kNoThread`.
  if (!started) return Keychain();
  return Keychain(std::move(sender));
}

Pending<DataResult> read_session(Keychain& keychain) {
  auto slot = Pending<DataResult>::create();
  // The empty handle is tested first, so the missing sender is never used. The request carries a
  // copy of `slot`, and the caller waits on the other.
  if (!keychain.requests_ || !keychain.requests_->send(GetRequest{std::string(kSession), slot})) {
    complete_pending(slot, std::unexpected(kNoThread));
  }
  return slot;
}

Pending<DoneResult> store_session(Keychain& keychain, std::string_view token) {
  auto slot = Pending<DoneResult>::create();
  // The token is copied because the request may be served after the caller's text is gone.
  if (!keychain.requests_ || !keychain.requests_->send(SetRequest{std::string(kSession), std::string(token), slot})) {
    complete_pending(slot, std::unexpected(kNoThread));
  }
  return slot;
}

Pending<DoneResult> forget_session(Keychain& keychain) {
  auto slot = Pending<DoneResult>::create();
  // Without a thread nothing was forgotten, so this is a failure like the other two, not a success.
  if (!keychain.requests_ || !keychain.requests_->send(DeleteRequest{std::string(kSession), slot})) {
    complete_pending(slot, std::unexpected(kNoThread));
  }
  return slot;
}

}  // namespace ov_platform::keychain

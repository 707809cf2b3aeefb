// This file defines the credential store: the account session token kept in the desktop's Secret Service
// (entry `session` under the service "Ombrevel"), never in a file. All access runs on one thread, `secrets`,
// fed by a request queue; every operation answers through a `Pending` with the value types and error kinds
// of storage, its error texts beginning "keychain: ". Secrets are never logged.
#pragma once

#include "ov_platform/channel.hpp"
#include "ov_platform/pending.hpp"
#include "ov_platform/threads.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ov_platform::keychain {

// A request for the `secrets` thread: read the entry's secret (answer: its text as bytes, or absent).
struct GetRequest {
  std::string name;
  Pending<DataResult> reply;
};
// Create or replace the entry with `secret` (answer: success).
struct SetRequest {
  std::string name;
  std::string secret;
  Pending<DoneResult> reply;
};
// Delete the entry (answer: success, also when there is none).
struct DeleteRequest {
  std::string name;
  Pending<DoneResult> reply;
};
using KeychainRequest = std::variant<GetRequest, SetRequest, DeleteRequest>;

// The handle held by the application: the sending end of the `secrets` thread's queue, or nothing when the
// thread could not be started. Copies share the thread, which ends once the last copy is gone.
class Keychain {
 public:
  // A handle without a thread: every request answers `Unavailable` at once.
  Keychain() = default;

 private:
  friend Keychain start_for_service(std::string service, ThreadStarter starter);
  friend Pending<DataResult> read_session(Keychain& keychain);
  friend Pending<DoneResult> store_session(Keychain& keychain, std::string_view token);
  friend Pending<DoneResult> forget_session(Keychain& keychain);
  explicit Keychain(Sender<KeychainRequest> requests) : requests_(std::move(requests)) {}

  std::optional<Sender<KeychainRequest>> requests_;
};

// Starts the `secrets` thread for the service "Ombrevel". When it cannot start, the handle holds no queue.
Keychain start();

// The same for another service name and thread starter, so that tests keep to entries of their own.
Keychain start_for_service(std::string service, ThreadStarter starter);

// Reads the stored session token: its text as bytes, or absent when none is stored. The thread body that
// serves it (`keychain::run` in some descriptions) is private to this module.
Pending<DataResult> read_session(Keychain& keychain);
// Stores `token` as the session, creating or replacing the entry.
Pending<DoneResult> store_session(Keychain& keychain, std::string_view token);
// Deletes the stored session; succeeds when none is stored.
Pending<DoneResult> forget_session(Keychain& keychain);

}  // namespace ov_platform::keychain

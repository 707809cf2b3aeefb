// This file defines the application's side of the self-updater: the `update` thread (`run_update`) that
// checks the service, plans, downloads and commits a newer version; the shared record `UpdateSlot` through
// which the first-run window, the online join and the play flow follow it (`spawn_update_thread`,
// `update_status`); and the version switch after the event loop (`settle_versions`), which starts the
// newest version, counting its failed starts and rolling back after the second.
//
// One name for one thing: the shell's older names for these records (`UpdateConfig`, `UpdateHandle`, status
// kinds 0 to 4) are this file's `UpdateSource`, the start request and `UpdateStatus`; the updater owns them.
#pragma once

#include "ov_platform/net/download.hpp"
#include "ov_platform/threads.hpp"
#include "ov_update/error.hpp"
#include "ov_update/plan.hpp"
#include "ov_update/signature.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ov_app::update::native {

// The target of every log line of the update thread and the switch.
inline constexpr std::string_view kLogTarget = "ov_app::update::native";

// The protocol number this build speaks, compared with a manifest's "protocol".
inline constexpr std::uint32_t PROTOCOL_VERSION = 3;

// Where updates come from and what verifies them; built once by the entry, read-only and shared.
struct UpdateSource {
  std::string base_url;            // https, its path ending in "/native"
  ov_update::PublicKey public_key;  // `PUBLIC_KEY`: verifies manifests
  // The HTTP agent's settings: the game's by default; tests add their own root and shorten the times.
  ov_platform::net::DownloadSettings download;
  // The waits before a failed step's second and third attempt.
  std::array<std::chrono::milliseconds, 2> retry_waits{std::chrono::seconds(1), std::chrono::seconds(4)};
};

// The build's own source: the base address and `PUBLIC_KEY` of the build settings.
std::shared_ptr<const UpdateSource> build_source();

// What the last (or current) run found.
struct UpdateStatus {
  enum class Kind : std::uint8_t {
    Checking,     // a run is checking the service
    Current,      // nothing newer to install
    Downloading,  // the plan is made; progress is the slot's bytes_done of bytes_total
    Ready,        // a newer version is installed and becomes active at the next start
    Failed,       // the run stopped; `message` is for the user
  };
  Kind kind = Kind::Checking;
  std::shared_ptr<const std::string> message;  // Failed only; shared by every copy, never copied

  static UpdateStatus failed(std::string message);
  // The log's form: the variant's name, `Failed("message")` for a failure.
  std::string printed() const;
};

// The record a run publishes to, shared by the application and every run.
struct UpdateSlot {
  std::mutex mutex;
  UpdateStatus status;  // guarded by mutex
  std::atomic<std::uint64_t> bytes_done{0};   // bytes downloaded so far in this run
  std::atomic<std::uint64_t> bytes_total{0};  // bytes this run plans to download; 0 until planned
  // Set when a version newer than the running one is needed, not merely offered; never cleared.
  std::atomic<bool> newer_required{false};
  // Set by the start request while a run is under way; the run clears it just before its final status.
  std::atomic<bool> running{false};
};

// What `spawn_update_thread` needs to start a run; copied for each run.
struct StartRequest {
  std::filesystem::path root;
  std::shared_ptr<const UpdateSource> source;
  std::shared_ptr<UpdateSlot> slot;
  std::uint64_t running_version = 0;
};

// What a run can end with.
class RunError {
 public:
  enum class Kind : std::uint8_t { Busy, NotYet, Fetch, Update };

  static RunError busy() { return RunError(Kind::Busy); }
  static RunError not_yet() { return RunError(Kind::NotYet); }
  static RunError fetch(std::string transport_text);
  static RunError update(ov_update::UpdateError error);

  Kind kind() const { return kind_; }
  // The log's form.
  std::string text() const;
  // What the user is told.
  std::string_view user_message() const;

 private:
  explicit RunError(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::string fetch_text_;
  std::optional<ov_update::UpdateError> update_;
};

// The user's messages of a failed run.
inline constexpr std::string_view kBusyMessage = "Ombrevel is already updating in another window.";
inline constexpr std::string_view kNotYetMessage = "The new version isn\u2019t out yet. Try again in a few minutes.";
inline constexpr std::string_view kConnectionMessage = "The update couldn\u2019t be downloaded. Check your connection.";
inline constexpr std::string_view kVerifyMessage = "The update couldn\u2019t be verified, so it was not installed.";
inline constexpr std::string_view kRolledBackMessage =
    "The newest version did not start on this computer: the one before it was kept.";
inline constexpr std::string_view kDiskMessage = "The update couldn\u2019t be written. Is the disk full?";

// One run of the `update` thread: lock the root's `update.lock`, check the service, and plan, fetch and
// commit a newer version. Its outcome is the slot's final status and what it wrote to the root.
void run_update(std::filesystem::path root, std::shared_ptr<const UpdateSource> source,
                std::shared_ptr<UpdateSlot> slot, std::uint64_t running_version);

// Replaces the slot's status under its mutex.
void set_status(UpdateSlot& slot, UpdateStatus status);

// A copy of the slot's status; a failure's text is shared, not copied.
UpdateStatus update_status(UpdateSlot& slot);

// How the start request starts its thread: the platform's named-thread starter, or a failing one in tests.
using ov_platform::ThreadStarter;

// Starts a run on a thread named `update` unless one is under way: publishes `Checking` and zeroes the
// counters first. A thread that cannot start gives `Failed` with the connection message.
void spawn_update_thread(const StartRequest& request, ThreadStarter starter = nullptr);

// Runs every step of the plan on up to four workers (the calling thread is the first); the first error that
// ended a step for good.
std::expected<void, ov_update::UpdateError> fetch_all(const ov_update::Plan& plan, const UpdateSource& source,
                                                      ov_platform::net::DownloadShare& agent, UpdateSlot& slot);

// How the switch starts a version: the executable and its arguments (without the program name).
using ProcessStarter = std::expected<void, std::error_code> (*)(const std::filesystem::path& program,
                                                               const std::vector<std::string>& arguments);

// Starts `program` with `arguments` through posix_spawn, inheriting the environment, the working folder and
// the standard streams; does not wait for it.
std::expected<void, std::error_code> spawn_process(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments);

// This process's arguments after its own name.
std::vector<std::string> own_arguments();

// The version switch after the event loop: start the version `current` names (counting the attempt in
// `starting`), or, once it failed to come up twice, mark it `rejected`, restore `previous` and start that.
// Every failure is logged as "update: could not restart: {}" and starts nothing.
void settle_versions(const std::filesystem::path& root, const std::vector<std::string>& arguments = own_arguments(),
                     ProcessStarter starter = spawn_process);

}  // namespace ov_app::update::native

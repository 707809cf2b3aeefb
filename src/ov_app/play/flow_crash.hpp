// This file defines the offer of the previous run's crash report in the menus: `CrashOffer`, the report read
// from `crash.txt` at start with its send state, and the three steps the play flow runs on it: sending it to
// the game service once (`send_crash_report`, a POST of a JSON body to "/engine/api/errors"), reading the
// service's answer (`poll_crash_answer`), and removing `crash.txt` once the `Main` page has offered it
// (`remove_offered_crash_file`), so that the next start offers it no more.
//
// It also keeps the crash context, the graphics quality a crash file of this run records, current
// (`keep_crash_context`, called on each screen change).
//
// Before it leaves the machine every text of the report is scrubbed of the user's home folders and names,
// taken from the environment (`private_strings`).
#pragma once

#include "ov_app/frame/graphics.hpp"
#include "ov_app/play/state.hpp"
#include "ov_platform/crash.hpp"
#include "ov_platform/net/web.hpp"
#include "ov_platform/pending.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::play::flow {

// The program as the service sees it.
inline constexpr std::string_view kReleaseLabel = "6 Dec 2026";
inline constexpr std::string_view kUserAgent = "Ombrevel 6 Dec 2026 (linux x86_64)";
inline constexpr std::string_view kCrashPath = "/engine/api/errors";

// The game service's base address of this build.
std::string_view game_service_base();

enum class CrashSendState : std::uint8_t { NotSent = 0, Sending = 1, Sent = 2, Failed = 3 };

struct CrashOffer {
  ov_platform::crash::CrashReport report{};
  CrashSendState state = CrashSendState::NotSent;
  bool file_removed = false;
  std::optional<ov_platform::Pending<ov_platform::net::WebResult>> answer{};
  std::function<void()> remove_file = ov_platform::crash::discard_report;  // removes `crash.txt`
};

// The values of HOME, USERPROFILE, LOCALAPPDATA, APPDATA, XDG_DATA_HOME, USER and USERNAME that are set and
// valid UTF-8, in that order.
std::vector<std::string> private_strings();

// The JSON body of the upload: kind, mode, message (with the location, 500 characters at most), release,
// userAgent, secondsSinceLoad, and the stack and graphics members when the report has them.
std::string crash_body(const ov_platform::crash::CrashReport& report, std::span<const std::string> private_strings);

// Sends the report once: a report not yet sent has its file removed and goes out to `base` + "/engine/api/errors";
// any other state does nothing.
void send_crash_report(CrashOffer& offer, ov_platform::net::WebSender& web, std::string_view base,
                       std::span<const std::string> private_strings);

// Takes the service's answer once it is there: a 2xx status is sent, anything else (a transport error
// included) failed, never retried.
void poll_crash_answer(CrashOffer& offer);

// Removes `crash.txt` the first time the `Main` page shows in the `Menu` mode.
void remove_offered_crash_file(CrashOffer& offer, AppMode mode, std::optional<MenuPage> top);

// Hands the crash files the graphics in force: the preset's name ("low" … "custom") and the render scale.
void keep_crash_context(const GraphicsChoice& graphics);

}  // namespace ov_app::play::flow

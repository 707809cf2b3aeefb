/*
 * Turns a stored crash report into a bounded JSON body, posts it and follows the answer through
 * `CrashOffer`. `crash_body` scrubs each text of the report before cutting it, so no cut can leave
 * half a private name unmatched. `send_crash_report` moves the offer from `NotSent` to `Sending`
 * and stores the pending answer, which `poll_crash_answer` must then be called repeatedly to
 * collect. Both the sending and the menu step set `file_removed`, so the menu step leaves a sent
 * report's file alone.
 */
#include "ov_app/play/flow_crash.hpp"

#include "ov_app/frame/quality.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ov_app::play::flow {
namespace {

// The first `count` characters of valid UTF-8 `text`.
std::string_view take_chars(std::string_view text, std::size_t count) {
  // Bytes of the form 10xxxxxx continue a character, so the cut falls between characters: one
  // character of "é.cpp" is two bytes.
  std::size_t at = 0;
  for (std::size_t taken = 0; at < text.size() && taken < count; ++taken) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

std::size_t char_count(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Writes the comma first, so `body` must already hold a member of the open object.
void member(std::string& body, std::string_view name, std::string_view text) {
  body += ',';
  ov_platform::append_json_string(body, name);
  body += ':';
  ov_platform::append_json_string(body, text);
}

}  // namespace

std::string_view game_service_base() { return OV_GAME_SERVICE_URL; }

std::vector<std::string> private_strings() {
  std::vector<std::string> values;
  for (const char* name : {"HOME", "USERPROFILE", "LOCALAPPDATA", "APPDATA", "XDG_DATA_HOME", "USER", "USERNAME"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && ov_base::is_valid_utf8(value)) values.emplace_back(value);
  }
  return values;
}

std::string crash_body(const ov_platform::crash::CrashReport& report, std::span<const std::string> private_strings) {
  using ov_platform::crash::scrub;
  const std::string location = scrub(report.location, private_strings);
  const std::string suffix = location.empty() ? std::string() : " (" + location + ")";
  // The location is kept whole at the message's expense: " (src/a.cpp:3)" takes 14 characters and
  // leaves 486. The `min` stops the unsigned subtraction from wrapping when the suffix alone
  // passes 500.
  const std::size_t room = 500 - std::min<std::size_t>(char_count(suffix), 500);
  const std::string message = std::string(take_chars(scrub(report.message, private_strings), room)) + suffix;
  const double uptime = std::isfinite(report.uptime) && report.uptime > 0.0 ? std::round(report.uptime) : 0.0;

  std::string body = "{\"kind\":\"error\",\"mode\":\"menu\"";
  // This second cut matters only when the suffix alone is longer than 500 characters.
  member(body, "message", take_chars(message, 500));
  member(body, "release", take_chars(kReleaseLabel, 40));
  member(body, "userAgent", take_chars(kUserAgent, 400));
  body += fmt::format(",\"secondsSinceLoad\":{:.0f}", uptime);
  const std::string trace = scrub(report.backtrace, private_strings);
  if (!trace.empty()) member(body, "stack", take_chars(trace, 4096));
  if (report.quality) {
    // JSON has no NaN or infinity, so a scale that isn't finite goes out as 1.
    const double scale = std::isfinite(report.quality->second) ? report.quality->second : 1.0;
    body += ",\"graphics\":{\"quality\":";
    ov_platform::append_json_string(body, take_chars(report.quality->first, 60));
    // In the format string `}}` prints one brace, which closes `graphics`; the object itself is
    // closed below.
    body += fmt::format(",\"renderScale\":{}}}", scale);
  }
  body += '}';
  return body;
}

void send_crash_report(CrashOffer& offer, ov_platform::net::WebSender& web, std::string_view base,
                       std::span<const std::string> private_strings) {
  if (offer.state != CrashSendState::NotSent) return;
  // The file goes before the request starts, so the next start won't offer this report again even
  // if the upload fails; the report itself stays in `offer`.
  offer.remove_file();
  offer.file_removed = true;
  const std::string body = crash_body(offer.report, private_strings);
  ov_platform::net::WebRequest request{
      .method = ov_platform::net::WebMethod::Post,
      .url = std::string(base) + std::string(kCrashPath),
      .headers = {{"Content-Type", "application/json"}},
      .body = std::vector<std::uint8_t>(body.begin(), body.end()),
  };
  offer.answer = web.send(std::move(request));
  offer.state = CrashSendState::Sending;
}

void poll_crash_answer(CrashOffer& offer) {
  if (!offer.answer) return;
  std::optional<ov_platform::net::WebResult> answer = offer.answer->take();
  if (!answer) return;
  // Dropping the taken answer makes later polls return at the first check.
  offer.answer.reset();
  const bool sent = answer->has_value() && (*answer)->status >= 200 && (*answer)->status <= 299;
  offer.state = sent ? CrashSendState::Sent : CrashSendState::Failed;
}

void remove_offered_crash_file(CrashOffer& offer, AppMode mode, std::optional<MenuPage> top) {
  if (offer.file_removed || mode != AppMode::Menu || top != MenuPage::Main) return;
  offer.file_removed = true;
  offer.remove_file();
}

void keep_crash_context(const GraphicsChoice& graphics) {
  ov_platform::crash::set_quality(quality::preset_name(graphics.preset), graphics.knobs.render_scale);
}

}  // namespace ov_app::play::flow

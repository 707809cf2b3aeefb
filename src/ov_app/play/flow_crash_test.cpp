/*
 * Checks the crash upload from the JSON body to the wire, and the graphics context written by a
 * real crash. The body tests call `crash_body` directly and mostly read the parsed result, while
 * the upload tests run a loopback HTTPS server and a real web client. `send_and_wait` drives the
 * sending and polling as the frame loop would. The last test crashes a child process and parses
 * the file it leaves behind.
 */
#include "ov_app/play/flow_crash.hpp"

#include "ov_app/frame/quality.hpp"
#include "ov_base/fatal.hpp"
#include "ov_platform/clock.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_host/serve/test_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::play::flow {
namespace {

using ov_platform::crash::CrashReport;

// The uptime of 12.5 is a deliberate half: `std::round` takes it away from zero, so the bodies say
// 13.
CrashReport crash_of(std::string message) {
  return CrashReport{.version = "1 Jan 2026", .time = 5, .uptime = 12.5, .location = "src/a.cpp:3",
                     .message = std::move(message), .backtrace = "", .quality = std::nullopt};
}

// Parsing throws on malformed JSON, so each test that uses this also checks that the body is well
// formed.
nlohmann::json body_of(const CrashReport& report, const std::vector<std::string>& privates = {}) {
  return nlohmann::json::parse(crash_body(report, privates));
}

// Compares the raw string, since a parsed object would not show the order of the members.
TEST(CrashBody, TheMembersInOrderWithTheLocationAfterTheMessage) {
  CrashReport report = crash_of("index out of range");
  report.backtrace = "0: main";
  report.quality = std::pair{std::string("High"), 0.75};
  EXPECT_EQ(crash_body(report, {}),
            "{\"kind\":\"error\",\"mode\":\"menu\",\"message\":\"index out of range (src/a.cpp:3)\","
            "\"release\":\"6 Dec 2026\",\"userAgent\":\"Ombrevel 6 Dec 2026 (linux x86_64)\","
            "\"secondsSinceLoad\":13,\"stack\":\"0: main\",\"graphics\":{\"quality\":\"High\",\"renderScale\":0.75}}");
  // No quality: no graphics member; an empty trace: no stack member.
  const nlohmann::json plain = body_of(crash_of("x"));
  EXPECT_FALSE(plain.contains("graphics"));
  EXPECT_FALSE(plain.contains("stack"));
  // A NaN written as it is would make the body unparsable; `crash_body` replaces it with 1.
  report.quality->second = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(body_of(report)["graphics"]["renderScale"], 1);
}

TEST(CrashBody, LengthsAndUptimesAreBounded) {
  struct Case {
    double uptime;
    int sent;
  };
  // Covers a half rounded up, a negative and a NaN uptime sent as 0, and 0.49 rounded down.
  for (const Case c : {Case{12.5, 13}, Case{-3, 0}, Case{std::nan(""), 0}, Case{0.49, 0}}) {
    CrashReport report = crash_of("x");
    report.uptime = c.uptime;
    EXPECT_EQ(body_of(report)["secondsSinceLoad"], c.sent) << c.uptime;
  }
  CrashReport long_place = crash_of("lost");
  // The suffix is 603 characters here, so no room is left for "lost" and the suffix itself is cut
  // to 500: a space, a bracket and 498 of the letters.
  long_place.location = std::string(600, 'p');
  const std::string message = body_of(long_place)["message"];
  EXPECT_EQ(message, " (" + std::string(498, 'p'));

  CrashReport long_message = crash_of(std::string(300, 'm') + std::string(300, 'n'));
  // The suffix " (é.cpp)" has 8 characters but 9 bytes. That leaves 492 for the message: all 300
  // of the first letter and 192 of the second. Counting bytes would leave 191.
  long_message.location = "é.cpp";
  long_message.backtrace = std::string(5000, 't');
  const nlohmann::json body = body_of(long_message);
  const std::string text = body["message"];
  EXPECT_EQ(text, std::string(300, 'm') + std::string(192, 'n') + " (é.cpp)") << "500 characters, not bytes";
  EXPECT_EQ(body["stack"].get<std::string>().size(), 4096u);
}

// The folder is listed before the bare name, as in `private_strings`. The name is also replaced
// where it stands alone, and the location is scrubbed before it joins the message.
TEST(CrashBody, HomeFoldersAndNamesAreScrubbed) {
  CrashReport report = crash_of("/home/kay/g/x failed for kay");
  report.backtrace = "/home/kay/g/x failed";
  report.location = "/home/kay/src/a.cpp:3";
  const nlohmann::json body = body_of(report, {"/home/kay", "kay"});
  EXPECT_EQ(body["stack"], "~/g/x failed");
  EXPECT_EQ(body["message"], "~/g/x failed for ~ (~/src/a.cpp:3)");
}

// A loopback game service that answers crash reports with `status`.
struct CrashService {
  // Declared first because the server's certificate and the client's trusted root both come from
  // it, and members are initialised in this order.
  ov_host::serve::TestCa ca;
  unsigned status = 204;
  // The handler captures `this` and reads `status` at each request, so a test can change the
  // answer between uploads. The object must stay where it was built.
  ov_host::serve::TestServer server{
      ca.localhost(), ov_host::serve::TestServer::Options::https([this](const auto&) {
        return ov_host::serve::HttpReply::with("").with_status(status);
      })};
  ov_platform::net::WebClient web = [this] {
    ov_platform::net::WebSettings settings;
    settings.tls.extra_roots_pem = ca.root_pem();
    return ov_platform::net::WebClient::start(std::move(settings));
  }();
};

// The offer must be in `NotSent`; the state is `Sending` as soon as the call returns, because only
// a poll can move it on, even if the answer is already there.
CrashSendState send_and_wait(CrashOffer& offer, ov_platform::net::WebSender& web, std::string_view base) {
  send_crash_report(offer, web, base, {});
  EXPECT_EQ(offer.state, CrashSendState::Sending);
  EXPECT_TRUE(ov_platform::testing::eventually([&] {
    poll_crash_answer(offer);
    return offer.state != CrashSendState::Sending;
  }));
  return offer.state;
}

TEST(CrashUpload, TheReportReachesTheServiceOnceAndItsAnswerIsKept) {
  CrashService service;
  struct Case {
    unsigned status;
    CrashSendState state;
  };
  for (const Case c : {Case{204, CrashSendState::Sent}, Case{500, CrashSendState::Failed}}) {
    service.status = c.status;
    int removed = 0;
    CrashOffer offer{.report = crash_of("boom"), .remove_file = [&] { ++removed; }};
    // Both cases share one server, so the number of requests is compared with the count before
    // this upload.
    const std::size_t before = service.server.exchanges().size();
    EXPECT_EQ(send_and_wait(offer, service.web, service.server.url("")), c.state) << c.status;
    EXPECT_EQ(removed, 1);
    // A second send does nothing.
    send_crash_report(offer, service.web, service.server.url(""), {});
    EXPECT_EQ(offer.state, c.state);
    EXPECT_EQ(removed, 1);
    const auto exchanges = service.server.exchanges();
    // An assertion, not an expectation, because `back()` below needs at least one exchange.
    ASSERT_EQ(exchanges.size(), before + 1);
    const auto& exchange = exchanges.back();
    EXPECT_EQ(exchange.method, "POST");
    EXPECT_EQ(exchange.target, "/engine/api/errors");
    EXPECT_EQ(exchange.header("content-type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(nlohmann::json::parse(exchange.body)["message"], "boom (src/a.cpp:3)");
  }
  // A transport error fails too: nothing listens at the address.
  CrashOffer offer{.report = crash_of("boom"), .remove_file = [] {}};
  EXPECT_EQ(send_and_wait(offer, service.web, "https://127.0.0.1:1"), CrashSendState::Failed);
}

// The first three calls each miss one condition: no menu, another page on top, or `Main` outside
// the `Menu` mode. The fourth meets both, and the fifth is stopped by `file_removed`.
TEST(CrashUpload, TheFileGoesOnceTheMainPageHasShownIt) {
  int removed = 0;
  CrashOffer offer{.report = crash_of("boom"), .remove_file = [&] { ++removed; }};
  remove_offered_crash_file(offer, AppMode::Loading, std::nullopt);
  remove_offered_crash_file(offer, AppMode::Menu, MenuPage::Settings);
  remove_offered_crash_file(offer, AppMode::Play, MenuPage::Main);
  EXPECT_EQ(removed, 0);
  remove_offered_crash_file(offer, AppMode::Menu, MenuPage::Main);
  remove_offered_crash_file(offer, AppMode::Menu, MenuPage::Main);
  EXPECT_EQ(removed, 1);
  EXPECT_TRUE(offer.file_removed);
}

// A crash after the screens kept the context records the graphics in force then: the last preset and render
// scale handed over.
TEST(CrashContextDeathTest, ACrashFileRecordsTheGraphicsInForce) {
  // The fast style forks at the statement, so the child inherits the scratch directory and the
  // environment set below, and the parent can read the file the child wrote there.
  GTEST_FLAG_SET(death_test_style, "fast");
  const ov_platform::testing::ScratchDir scratch;
  ::setenv("XDG_STATE_HOME", scratch.path().c_str(), 1);
  // The statement runs only in the child; its changes to memory are lost, and the crash file is
  // what reaches the parent. The predicate accepts every exit status, so the check here rests on
  // the message in the error output.
  EXPECT_EXIT(
      {
        ov_platform::mark_start();
        ov_platform::crash::install_hook();
        ov_platform::crash::set_version(kReleaseLabel);
        GraphicsChoice graphics;
        graphics.preset = quality::Preset::Medium;
        graphics.knobs.render_scale = 0.5f;
        keep_crash_context(graphics);
        graphics.preset = quality::Preset::Custom;
        graphics.knobs.render_scale = 0.75f;
        keep_crash_context(graphics);
        ov_base::fatal("the bridge fell");
      },
      [](int) { return true; }, "the bridge fell");
  ::unsetenv("XDG_STATE_HOME");
  std::ifstream file(scratch.path() / "Ombrevel" / "crash.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::optional<CrashReport> report = ov_platform::crash::parse_report(text);
  ASSERT_TRUE(report.has_value()) << text;
  // Medium with 0.5 was handed over first, so finding it here would mean the later call had not
  // replaced it. 0.75 is exact in both float and double, so plain equality holds.
  EXPECT_EQ(report->quality, (std::pair<std::string, double>{"custom", 0.75}));
}

}  // namespace
}  // namespace ov_app::play::flow

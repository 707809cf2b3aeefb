// The account client's answer work, each beside its floor in the same run:
// - decoding a knights list of 50,000 knights (16 MiB) should stay within 1.5× of nlohmann's SAX pass with a
//   handler that keeps nothing over the same bytes (`BM_SaxFloor`): the tree and the records cost little
//   beside the lexing itself;
// - one account frame polling 100 finished requests should stay within 2× of taking 100 `Pending` values
//   (`BM_TakeFloor`); both make and complete their 100 slots inside the loop.
#include "ov_app/account/knights.hpp"
#include "ov_app/account/state.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using ov_platform::Pending;
using ov_platform::net::WebResponse;
using ov_platform::net::WebResult;

// Sets both the length of the generated list and the count the decode benchmark checks for, so the
// two can't drift apart.
constexpr int kKnights = 50'000;
constexpr int kRequests = 100;

// Builds the answer once, on the first call, and returns the same object afterwards. Both knight
// benchmarks call it before their loops, so building the text is never timed and both read
// identical bytes.
const WebResponse& knights_answer() {
  static const WebResponse answer = [] {
    std::string body = "[";
    for (int i = 0; i < kKnights; ++i) {
      // JSON allows no trailing comma, so the separator goes before every knight but the first.
      if (i > 0) body += ',';
      // Doubled braces print as single ones. Knight 142 gets the id "knight-000142", level 42 (142
      // % 100), a code zero-padded to 96 characters and the story "0142".
      fmt::format_to(std::back_inserter(body),
                     R"({{"id":"knight-{:06}","name":"Sir Knight {}","title":"of the Marsh","level":{},)"
                     R"("looks":{{"code":"{:0>96}"}},"createdAt":"2026-01-01T00:00:00Z","playedAt":null,)"
                     R"("busy":{{"secondsLeft":12.5}},"skills":{{"melee":3,"ranged":4,"nature":5,"combat":6}},)"
                     R"("story":"{:0>4}"}})",
                     i, i, i % 100, i, i);
    }
    body += ']';
    return WebResponse{200, {body.begin(), body.end()}};
  }();
  return answer;
}

// Returning true tells the parser to go on, so the whole text is lexed and nothing is stored. Only
// a parse error returns false, which ends the pass.
struct EmptyHandler {
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(std::int64_t) { return true; }
  bool number_unsigned(std::uint64_t) { return true; }
  bool number_float(double, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(nlohmann::json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(std::string&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

void BM_SaxFloor(benchmark::State& state) {
  const WebResponse& answer = knights_answer();
  for (auto _ : state) {
    EmptyHandler handler;
    benchmark::DoNotOptimize(nlohmann::json::sax_parse(answer.body.begin(), answer.body.end(), &handler));
  }
  state.counters["MiB"] = static_cast<double>(answer.body.size()) / (1 << 20);
}
BENCHMARK(BM_SaxFloor)->Unit(benchmark::kMillisecond);

void BM_DecodeKnights(benchmark::State& state) {
  const WebResponse& answer = knights_answer();
  for (auto _ : state) {
    auto knights = ov_app::account::decode_knights(answer);
    // A failed or short decode would look fast, so it is reported as an error instead of a time.
    if (!knights || knights->size() != kKnights) state.SkipWithError("the knights did not decode");
    benchmark::DoNotOptimize(knights->data());
  }
}
BENCHMARK(BM_DecodeKnights)->Unit(benchmark::kMillisecond);

WebResult no_content() { return WebResponse{204, {}}; }

void BM_TakeFloor(benchmark::State& state) {
  std::vector<Pending<WebResult>> slots;
  slots.reserve(kRequests);
  for (auto _ : state) {
    // Keeps the reserved capacity, so the vector does not grow inside the loop. Destroying the
    // previous round's slots is part of the timed work.
    slots.clear();
    for (int i = 0; i < kRequests; ++i) {
      slots.push_back(Pending<WebResult>::create());
      // Completed before the loop below takes it, so every take finds its value ready.
      complete_pending(slots.back(), no_content());
    }
    for (auto& slot : slots) benchmark::DoNotOptimize(slot.take());
  }
}
BENCHMARK(BM_TakeFloor);

void BM_PollFinished(benchmark::State& state) {
  using namespace ov_app::account;
  // Names under .invalid never resolve, so this address can't reach a real server.
  Account account = start_account(std::nullopt, std::nullopt, Api{"https://s.invalid/api/player", std::nullopt, {}});
  // One frame runs ahead of the loop, keeping first-frame work out of the timing.
  account_frame(account);
  account.in_flight.reserve(kRequests);
  account.answers.reserve(kRequests);
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      auto slot = Pending<WebResult>::create();
      // Must come before the move into `track`, which gives the slot away.
      complete_pending(slot, no_content());
      track(account, InFlightKind::ForNothing, RequestKind::ResendConfirmation, std::move(slot));
    }
    account_frame(account);
    // One frame must empty the in-flight list and leave exactly 100 answers; answers carried over
    // from an earlier round would break the count, hence the clear below.
    if (!account.in_flight.empty() || account.answers.size() != kRequests) state.SkipWithError("not all polled");
    account.answers.clear();
  }
}
BENCHMARK(BM_PollFinished);

}  // namespace

// Arbitrary requests through the loopback account service's handler, with no socket: no request throws past
// it (an unexpected exception is its 500, which fails here), and every answer it gives as JSON is JSON. The
// input is a run of requests split by NUL bytes, each "METHOD TARGET", then header lines "name: value", an
// empty line and the body. A header value "Bearer $" carries the session token of the last sign-up or
// sign-in answered, so that the routes behind it are reached.
#include "ov_host/account/account_service.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

using ov_host::serve::HttpExchange;

// One request of the input; none when it has no request line.
std::optional<HttpExchange> read_request(std::string_view text, const std::string& token) {
  const std::size_t line_end = text.find('\n');
  const std::string_view line = text.substr(0, line_end);
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  HttpExchange request{std::string(line.substr(0, space)), std::string(line.substr(space + 1)), {}, {}};
  std::string_view rest = line_end == std::string_view::npos ? std::string_view() : text.substr(line_end + 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view header = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (header.empty()) break;
    const std::size_t colon = header.find(": ");
    if (colon == std::string_view::npos) continue;
    std::string value(header.substr(colon + 2));
    if (value == "Bearer $") value = "Bearer " + token;
    request.headers.emplace_back(std::string(header.substr(0, colon)), std::move(value));
  }
  request.body = std::string(rest);
  return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::shared_ptr<ov_host::account::AccountService::Store> store = ov_host::account::new_account_store();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string token;
  while (!input.empty()) {
    const std::size_t end = input.find('\0');
    const std::string_view text = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    const std::optional<HttpExchange> request = read_request(text, token);
    if (!request) continue;
    const ov_host::serve::HttpReply reply = ov_host::account::answer_account_request(*store, *request);
    if (reply.status == 500) std::abort();
    if (reply.body.empty()) continue;
    const nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
    if (body.is_discarded()) std::abort();
    if (body.is_object() && body.contains("sessionToken") && body["sessionToken"].is_string()) {
      token = body["sessionToken"].get<std::string>();
    }
  }
  return 0;
}

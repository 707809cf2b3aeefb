// Any bytes given to every decoder of the account service's answers, with a success status and with a refusal
// status, decode to a value or to "bad_answer" carrying that status; the refusal reader always gives a code
// (the service's own, an empty one included, else "http_<status>");
// the timestamp readers give a time or nothing and never run past the text.
#include "ov_app/account/errors.hpp"
#include "ov_app/account/helpers.hpp"
#include "ov_app/account/json.hpp"
#include "ov_app/account/knights.hpp"
#include "ov_app/account/records.hpp"
#include "ov_app/account/requests.hpp"
#include "ov_app/online/pass.hpp"
#include "ov_app/screens/boards/answer.hpp"
#include "ov_base/utf8.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

template <class T>
void check(const ov_app::account::Decoded<T>& decoded, std::uint16_t status) {
  if (!decoded && decoded.error() != ov_app::account::ApiError::bad_answer(status)) std::abort();
}

// True when `text` is an object whose last "error" member is the empty string.
bool gives_empty_code(std::string_view text) {
  const auto document = ov_app::account::json::Document::parse(text);
  if (!document || document->root().kind() != ov_app::account::json::Kind::Object) return false;
  std::optional<std::string_view> code;
  for (const ov_app::account::json::Member member : document->root().members()) {
    if (member.key == "error") code = member.value.text();
  }
  return code == std::string_view();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace account = ov_app::account;
  const std::uint16_t status = size > 0 && (data[0] & 1) ? 201 : 200;
  const ov_platform::net::WebResponse response{status, {data, data + size}};
  check(account::decode_me(response), status);
  check(account::decode_signed_in(response), status);
  check(account::decode_worlds(response), status);
  check(account::decode_world(response), status);
  check(account::decode_knights(response), status);
  check(account::decode_knight(response), status);
  check(account::decode_members(response), status);
  check(account::decode_member(response), status);
  check(account::decode_public_game(response), status);
  check(account::decode_public_games(response), status);
  check(ov_app::online::game::read_pass_answer(response), status);
  if (const auto board = ov_app::ui::screens::boards::read_board(response);
      !board && board.error() != account::ApiError::bad_answer(status)) {
    std::abort();
  }

  const std::string text = ov_base::from_utf8_lossy(response.body);
  const account::ApiError error = account::read_api_error(409, text);
  if (error.status != 409) std::abort();
  // The code is the service's own when it gives one, an empty one included; only a missing or null "error"
  // (or a body that does not read) becomes "http_409". So an empty code means the body gave "error": "".
  if (error.error.empty() && !gives_empty_code(text)) std::abort();
  if (account::api_error_message(error, account::RequestKind::DeleteAccount, 1.7e12).text.empty()) std::abort();
  if (const auto time = account::parse_time(text); time && !std::isfinite(*time)) std::abort();
  (void)account::date_words(text);
  (void)account::deadline_words(text, 1.7e12);
  return 0;
}

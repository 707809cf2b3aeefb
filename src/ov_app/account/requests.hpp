// This file defines the account service's API handle (`Api`) and the request builders: each turns its
// arguments into one `WebRequest` (address, method, headers, compact JSON body), hands it to the HTTP worker
// and returns the `Pending` outcome, which the account poll (state.hpp) turns into a decoded value or an
// `ApiError` (`take_response`). The builders that track themselves (sign-out, the lists) are in state.hpp.
//
// Headers, in this order: "Authorization" ("Bearer " and the token) whenever a token is held, "Ov-Session"
// ("token") on sign-in and sign-up, "Content-Type" ("application/json") on every request with a body. The
// token travels only in that header; the worker sends it over https alone and drops it on redirects. Nothing
// here logs a request, a token or a password.
#pragma once

#include "ov_app/account/knights.hpp"
#include "ov_app/account/records.hpp"
#include "ov_app/account/request_kind.hpp"
#include "ov_platform/net/web.hpp"
#include "ov_sim/options.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::account {

using ov_platform::Pending;
using ov_platform::net::WebResult;

// The account service's handle: its base address (ending "/api/player", fixed at start), the session token
// and the HTTP worker.
struct Api {
  std::string base;
  std::optional<std::string> token;  // never logged, never written but to the credential store
  std::shared_ptr<ov_platform::net::WebSender> sender;
};

// What a successful sign-in or sign-up gives.
struct SignInAnswer {
  AccountRecord account;
  std::optional<std::string> token;
  friend bool operator==(const SignInAnswer&, const SignInAnswer&) = default;
};

// The account's worlds: its own, then those it was let into.
struct WorldLists {
  std::vector<WorldRecord> owned;
  std::vector<WorldRecord> member;
  friend bool operator==(const WorldLists&, const WorldLists&) = default;
};

// The request a builder sends, before it is sent: the builders below are `send(api, <name>_request(...))`.
ov_platform::net::WebRequest make_request(const Api& api, ov_platform::net::WebMethod method, std::string_view path,
                                          std::optional<std::string> body, bool session_header = false);
// Hands a request to the worker.
Pending<WebResult> send(const Api& api, ov_platform::net::WebRequest request);

// The body of sign-in and of changing the address: {"email":trimmed,"password":as typed}.
std::string email_password_body(std::string_view email, std::string_view password);

Pending<WebResult> sign_in(const Api& api, std::string_view email, std::string_view password);
// `locale` is "fr" or "en".
Pending<WebResult> sign_up(const Api& api, std::string_view email, std::string_view password, std::string_view locale);
Pending<WebResult> request_password_reset(const Api& api, std::string_view email);
Pending<WebResult> confirm_password_reset(const Api& api, std::string_view token, std::string_view password);
Pending<WebResult> confirm_account(const Api& api, std::string_view token);
Pending<WebResult> confirm_new_email(const Api& api, std::string_view token);
Pending<WebResult> change_password(const Api& api, std::string_view current, std::string_view password);
Pending<WebResult> change_email(const Api& api, std::string_view email, std::string_view password);
Pending<WebResult> delete_account(const Api& api, std::string_view password);
// `opt_out` true asks to be left off the leaderboards.
Pending<WebResult> set_boards_opt_out(const Api& api, bool opt_out);
// GET "/me".
Pending<WebResult> check_account(const Api& api);

// Knights: the name is trimmed; ids go through `encode_component`.
Pending<WebResult> create_knight(const Api& api, std::string_view name, std::string_view looks_code);
Pending<WebResult> set_knight_looks(const Api& api, std::string_view knight_id, std::string_view looks_code);
Pending<WebResult> delete_knight(const Api& api, std::string_view knight_id, std::string_view name);

// The body of a new world: its trimmed name and every rule of `options`.
std::string new_world_body(std::string_view name, const ov_sim::WorldOptions& options);
Pending<WebResult> request_create_world(const Api& api, std::string_view name, const ov_sim::WorldOptions& options);

// The outcome of a finished request before decoding: the successful answer, or its refusal ("bad_url" for
// an address that is not http(s), "unreachable" for no answer, else the refusal read by `read_api_error`).
Decoded<ov_platform::net::WebResponse> take_response(WebResult result);

// The sign-in and sign-up answer: an account record at the top level, and "sessionToken".
Decoded<SignInAnswer> decode_signed_in(const ov_platform::net::WebResponse& response);
// {"owned":[...],"member":[...]}; a missing list is empty, a null one fails.
Decoded<WorldLists> decode_worlds(const ov_platform::net::WebResponse& response);

}  // namespace ov_app::account

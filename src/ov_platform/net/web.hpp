// This file defines the HTTP worker: `WebClient` runs the program's web requests on a thread `net-http` of its
// own and answers each through a `Pending` slot, so that a frame never waits for the network. `WebSender` is
// the one-operation face of it that the account service holds. Streaming a large body into a file is
// download.hpp instead.
//
// Requests go to https addresses only, with certificates always verified; redirects are followed only to https
// addresses, never carry the caller's `authorization` header, and never take a body to another host. Headers
// and bodies are never logged.
#pragma once

#include "ov_platform/internal/channel.hpp"
#include "ov_platform/internal/thread.hpp"
#include "ov_platform/net/tls.hpp"
#include "ov_platform/pending.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_platform::net {

// The request method.
enum class WebMethod : std::uint8_t { Get = 0, Post = 1, Put = 2, Patch = 3, Delete = 4 };

// "GET", "POST", "PUT", "PATCH" or "DELETE".
std::string_view name(WebMethod method);

// One request as the caller forms it.
struct WebRequest {
  WebMethod method = WebMethod::Get;
  std::string url;                                           // absolute https address
  std::vector<std::pair<std::string, std::string>> headers;  // sent in order; a repeated name is sent each time
  std::optional<std::vector<std::uint8_t>> body;             // absent and empty are the same
};

// The final answer after redirects: any status, error statuses included, with its decoded body.
struct WebResponse {
  std::uint16_t status = 0;
  std::vector<std::uint8_t> body;

  friend bool operator==(const WebResponse&, const WebResponse&) = default;
};

// Why a request has no answer.
struct WebError {
  enum class Kind : std::uint8_t {
    BadRequest = 0,   // the request cannot be formed (address or header refused)
    Unreachable = 1,  // no connection: refused, name not found, TLS handshake or certificate failed
    TimedOut = 2,     // a time limit ran out; `text` is empty
    Other = 3,        // protocol errors, redirects, limits, lost connections, no worker
  };
  Kind kind;
  std::string text;

  friend bool operator==(const WebError&, const WebError&) = default;
};

using WebResult = std::expected<WebResponse, WebError>;

// The worker's limits. The defaults are the game's; tests shorten the times.
struct WebSettings {
  std::chrono::milliseconds request_time{20'000};  // the whole request: connect, redirects, the whole body
  std::chrono::milliseconds continue_time{1'000};  // waiting for an interim 100 (Continue)
  std::uint64_t body_limit = 16u << 20;            // decoded body bytes; one more fails
  std::uint64_t head_limit = 64u << 10;            // status line and headers of one response
  int max_redirects = 10;                          // one more fails
  long max_idle_connections = 10;
  std::chrono::seconds idle_connection_time{15};
  TlsSettings tls = web_tls_settings();
};

// The one operation the account service needs of the worker.
class WebSender {
 public:
  virtual ~WebSender() = default;
  // Queues the request; never waits and never fails directly: every failure arrives in the slot.
  virtual Pending<WebResult> send(WebRequest request) = 0;
};

// The handle of one worker thread. Copies share the worker; it ends once the last copy is gone and every
// queued request is served.
class WebClient : public WebSender {
 public:
  // Starts the worker thread. When it cannot start, the client holds no worker and every send fails with
  // `Other` "no HTTP thread".
  static WebClient start(WebSettings settings = {}, internal::ThreadStarter starter = internal::start_thread);

  // Refuses an address that is not https ("{url}: not https://" for http, "{url}: not http:// or https://"
  // for anything else) with `BadRequest` before anything is queued; otherwise queues the request.
  Pending<WebResult> send(WebRequest request) override;

  struct Entry {
    WebRequest request;
    Pending<WebResult> slot;
  };

 private:
  std::optional<internal::Sender<Entry>> queue_;
};

}  // namespace ov_platform::net

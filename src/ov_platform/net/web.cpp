#include "ov_platform/net/web.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/internal/curl.hpp"
#include "ov_platform/internal/os_error.hpp"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace ov_platform::net {
namespace {

using Clock = std::chrono::steady_clock;

// OpenSSL frees its tables and locks at the process's exit unless told otherwise at its first use, while a
// connection thread, which nothing joins, may still be inside it: a program that ends with a request under
// way would then read freed memory. The tables are left for the system to take back. Made when the program
// starts, before any other use of OpenSSL.
[[maybe_unused]] const bool kTablesKeptAtExit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Headers that carry who the caller is: `authorization` never follows a redirect, the others not to another
// host (or port). `ov-session` asks the account service for a session token.
bool is_credential(std::string_view lower_name) {
  return lower_name == "authorization" || lower_name == "proxy-authorization" || lower_name == "cookie" ||
         lower_name == "ov-session";
}

// The host and port an address names ("127.0.0.1:443"), lower case; empty when libcurl cannot read it, which
// then matches no other address.
std::string origin_of(const std::string& url) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) ov_base::fatal("out of memory for a URL");
  std::string origin;
  char* host = nullptr;
  char* port = nullptr;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    origin = lower_ascii(host) + ":" + port;
  }
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(parsed);
  return origin;
}

// Whether the request sends body bytes; an empty body is no body.
bool has_body(const WebRequest& request) { return request.body && !request.body->empty(); }

// Which headers of the caller's a hop sends.
enum class Carried : std::uint8_t {
  All,              // the first request
  NoAuthorization,  // a redirect to the same host and port
  NoCredentials,    // once a redirect has left them
};

// The header pairs as libcurl lines ("name: value", lower-case names), or why one is refused. The texts name
// the header, never its value: values carry tokens.
std::expected<internal::CurlSlist, std::string> header_lines(const WebRequest& request, Carried carried) {
  internal::CurlSlist list;
  bool has_agent = false;
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), is_token_char)) {
      return std::unexpected(fmt::format("invalid header name {:?}", name));
    }
    for (const char c : value) {
      const auto u = static_cast<unsigned char>(c);
      if (c != '\t' && (u < 0x20 || u > 0x7E)) return std::unexpected(fmt::format("invalid value of header {}", name));
    }
    const std::string lower = lower_ascii(name);
    if (lower == "user-agent") has_agent = true;
    if (carried == Carried::NoAuthorization && lower == "authorization") continue;
    if (carried == Carried::NoCredentials && is_credential(lower)) continue;
    // "name;" is libcurl's form for a header sent with an empty value.
    const std::string line = value.empty() ? lower + ";" : fmt::format("{}: {}", lower, value);
    list.reset(curl_slist_append(list.release(), line.c_str()));
    if (!list) ov_base::fatal("out of memory for request headers");
  }
  if (!has_agent) list.reset(curl_slist_append(list.release(), "user-agent: Ombrevel"));
  return list;
}

// What the callbacks of one exchange saw.
struct Exchange {
  std::vector<std::uint8_t> body;
  std::uint64_t body_limit = 0;
  std::uint64_t head_limit = 0;
  std::uint64_t head_bytes = 0;
  bool body_over = false;
  bool head_over = false;
};

std::size_t on_web_body(char* data, std::size_t, std::size_t size, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  // libcurl hands decoded bytes here, so a small gzip body that unpacks past the limit stops at the limit.
  if (exchange.body.size() + size > exchange.body_limit) {
    exchange.body_over = true;
    return 0;
  }
  // One block copy: a byte-wise insert from `char` to `uint8_t` costs a check a byte under the thread checker.
  const std::size_t at = exchange.body.size();
  exchange.body.resize(at + size);
  if (size != 0) std::memcpy(exchange.body.data() + at, data, size);
  return size;
}

std::size_t on_web_head(char*, std::size_t, std::size_t size, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  exchange.head_bytes += size;
  if (exchange.head_bytes > exchange.head_limit) {
    exchange.head_over = true;
    return 0;
  }
  return size;
}

WebError classify(CURLcode code, CURL* easy, const char* detail, const Exchange& exchange,
                  const WebSettings& settings) {
  using Kind = WebError::Kind;
  const std::string text = detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(code));
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return {Kind::BadRequest, text};
    case CURLE_COULDNT_CONNECT: {
      long os_error = 0;
      curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_error);
      if (os_error == ECONNREFUSED) return {Kind::Unreachable, internal::os_error_text(ECONNREFUSED)};
      return {Kind::Other, text};
    }
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return {Kind::Unreachable, text};
    case CURLE_OPERATION_TIMEDOUT:
      return {Kind::TimedOut, {}};
    case CURLE_WRITE_ERROR:
      if (exchange.body_over) return {Kind::Other, fmt::format("response body over {} bytes", settings.body_limit)};
      if (exchange.head_over) return {Kind::Other, fmt::format("response head over {} bytes", settings.head_limit)};
      return {Kind::Other, text};
    default:
      if (exchange.head_over) return {Kind::Other, fmt::format("response head over {} bytes", settings.head_limit)};
      return {Kind::Other, text};
  }
}

// The worker's client: one easy handle for the thread's life, so its connection cache is reused.
class Worker {
 public:
  explicit Worker(WebSettings settings) : settings_(std::move(settings)), easy_(internal::new_curl_easy()) {
    auto roots = trusted_roots_pem(settings_.tls);
    // Without the bundle no certificate can be checked: every request then fails its handshake.
    if (roots) roots_ = std::move(*roots);
  }

  WebResult perform(WebRequest request) {
    const Clock::time_point deadline = Clock::now() + settings_.request_time;
    std::string url = std::move(request.url);
    const std::string first_origin = origin_of(url);
    Carried carried = Carried::All;
    for (int redirects = 0;; ++redirects) {
      auto headers = header_lines(request, carried);
      if (!headers) return std::unexpected(WebError{WebError::Kind::BadRequest, headers.error()});
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::unexpected(WebError{WebError::Kind::TimedOut, {}});
      Exchange exchange{{}, settings_.body_limit, settings_.head_limit, 0, false, false};
      char detail[CURL_ERROR_SIZE] = {};
      CURL* easy = easy_.get();
      curl_easy_reset(easy);
      internal::set_safe_options(easy, settings_.tls, roots_);
      curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers->get());
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
      curl_easy_setopt(easy, CURLOPT_EXPECT_100_TIMEOUT_MS, static_cast<long>(settings_.continue_time.count()));
      curl_easy_setopt(easy, CURLOPT_MAXCONNECTS, settings_.max_idle_connections);
      curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(settings_.idle_connection_time.count()));
      curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L << 10);
      curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 128L << 10);
      // Redirects are followed here rather than by libcurl, which keeps `authorization` for the same host.
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_web_body);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
      curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_web_head);
      curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
      set_method(easy, request);
      const CURLcode code = curl_easy_perform(easy);
      if (code != CURLE_OK) return std::unexpected(classify(code, easy, detail, exchange, settings_));
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      const char* location = nullptr;
      curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
      if (status >= 300 && status < 400 && location != nullptr) {
        if (redirects == settings_.max_redirects) {
          return std::unexpected(WebError{WebError::Kind::Other, fmt::format("more than {} redirects", redirects)});
        }
        if (!ov_base::starts_with_ascii_no_case(location, "https://")) {
          return std::unexpected(WebError{WebError::Kind::Other, "redirect to an address that is not https refused"});
        }
        url = location;
        const std::string origin = origin_of(url);
        const bool first_host = !origin.empty() && origin == first_origin;
        // As browsers do: 303 always, and 301 or 302 after a POST, go on as a GET without the body.
        if (status == 303 || ((status == 301 || status == 302) && request.method == WebMethod::Post)) {
          request.method = WebMethod::Get;
          request.body.reset();
        }
        // The account forms put passwords in their bodies: a body that would be sent again goes to the first
        // host only, wherever earlier hops of the chain led.
        if (has_body(request) && !first_host) {
          return std::unexpected(
              WebError{WebError::Kind::Other, "redirect of a request with a body to another host refused"});
        }
        // A redirect that leaves the first host drops every credential for the rest of the chain, even if a
        // later hop comes back: from there on, another host chooses where the request goes.
        if (carried != Carried::NoCredentials) carried = first_host ? Carried::NoAuthorization : Carried::NoCredentials;
        continue;
      }
      return WebResponse{static_cast<std::uint16_t>(status), std::move(exchange.body)};
    }
  }

 private:
  static void set_method(CURL* easy, const WebRequest& request) {
    if (has_body(request)) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body->data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    } else if (request.method != WebMethod::Get) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
    }
    // With a body libcurl would say POST; the method is named for every other case.
    if (request.method != WebMethod::Post && (has_body(request) || request.method != WebMethod::Get)) {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, name(request.method).data());
    }
  }

  WebSettings settings_;
  internal::CurlEasy easy_;
  std::string roots_;
};

}  // namespace

std::string_view name(WebMethod method) {
  switch (method) {
    case WebMethod::Get: return "GET";
    case WebMethod::Post: return "POST";
    case WebMethod::Put: return "PUT";
    case WebMethod::Patch: return "PATCH";
    case WebMethod::Delete: return "DELETE";
  }
  ov_base::fatal("WebMethod {} has no name", static_cast<int>(method));
}

WebClient WebClient::start(WebSettings settings, internal::ThreadStarter starter) {
  auto [sender, receiver] = internal::make_channel<Entry>();
  auto started = starter("net-http", [receiver = std::move(receiver), settings = std::move(settings)]() mutable {
    {
      Worker worker(std::move(settings));
      while (auto entry = receiver.recv()) {
        complete_pending(std::move(entry->slot), worker.perform(std::move(entry->request)));
      }
    }
    // OpenSSL's state of this thread goes now, not at thread exit, which can come after the program's end.
    OPENSSL_thread_stop();
  });
  WebClient client;
  if (started) client.queue_ = std::move(sender);
  return client;
}

Pending<WebResult> WebClient::send(WebRequest request) {
  auto slot = Pending<WebResult>::create();
  const auto refuse = [&](WebError::Kind kind, std::string text) {
    complete_pending(slot, std::unexpected(WebError{kind, std::move(text)}));
    return slot;
  };
  if (!ov_base::starts_with_ascii_no_case(request.url, "https://")) {
    // Requests carry tokens: plain http is refused outright rather than sent in the clear.
    if (ov_base::starts_with_ascii_no_case(request.url, "http://")) {
      return refuse(WebError::Kind::BadRequest, fmt::format("{}: not https://", request.url));
    }
    return refuse(WebError::Kind::BadRequest, fmt::format("{}: not http:// or https://", request.url));
  }
  if (!queue_ || !queue_->send(Entry{std::move(request), slot})) return refuse(WebError::Kind::Other, "no HTTP thread");
  return slot;
}

}  // namespace ov_platform::net

// This file defines the small owners of libcurl handles that the HTTP worker and downloads share, and the
// TLS and safety options every handle gets.
#pragma once

#include "ov_platform/net/tls.hpp"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace ov_platform::internal {

struct CurlEasyFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlSlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyFree>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistFree>;

// A new easy handle, with libcurl's global set-up done once per process before the first.
CurlEasy new_curl_easy();

// Sets the options every request of the transport carries: https only (redirects too), HTTP/1.1, TLS from
// `settings` with `roots_pem` as the only trust anchors, certificates and names always verified, no proxy
// other than the environment's, gzip decoding. `roots_pem` must outlive the request.
void set_safe_options(CURL* handle, const net::TlsSettings& settings, const std::string& roots_pem);


}  // namespace ov_platform::internal

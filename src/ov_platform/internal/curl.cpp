/*
 * Creates libcurl easy handles and gives them the shared transport options. A handle comes from
 * new_curl_easy and then goes through set_safe_options before its request.
 */
#include "ov_platform/internal/curl.hpp"

#include "ov_base/fatal.hpp"

#include <mutex>

namespace ov_platform::internal {

CurlEasy new_curl_easy() {
  // Concurrent first callers wait here until the global set-up is complete; if it fails, the
  // process ends.
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) ov_base::fatal("curl_global_init failed");
  });
  // The owner is empty if libcurl could not make a handle.
  return CurlEasy(curl_easy_init());
}

void set_safe_options(CURL* handle, const net::TlsSettings& settings, const std::string& roots_pem) {
  // Keeps libcurl from using signals for timeouts, which matters in a process with several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(handle, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // This is the lowest version accepted, so TLS 1.3 can still be negotiated; hence the two cipher
  // settings below.
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(handle, CURLOPT_SSL_CIPHER_LIST, settings.tls12_ciphers.c_str());
  curl_easy_setopt(handle, CURLOPT_TLS13_CIPHERS, settings.tls13_ciphers.c_str());
  curl_easy_setopt(handle, CURLOPT_SSL_EC_CURVES, settings.groups.c_str());
  // The roots travel as one blob so that the system's certificate folder is never searched.
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
  // NOCOPY makes libcurl keep a pointer to the PEM bytes, while the blob structure itself may be
  // local.
  curl_blob blob{const_cast<char*>(roots_pem.data()), roots_pem.size(), CURL_BLOB_NOCOPY};
  curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip");
}

}  // namespace ov_platform::internal

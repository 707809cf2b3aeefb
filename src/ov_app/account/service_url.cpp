/*
 * Settles which address the account requests go to and which certificate roots back them. The
 * address falls through its sources until one gives a usable value, and whichever wins leaves
 * through without_slash, so callers can append a path directly. The TLS part starts from the usual
 * web settings and only adds to them.
 */
#include "ov_app/account/service_url.hpp"

#include "ov_base/utf8.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

namespace ov_app::account {
namespace {

std::string without_slash(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::string_view built_in_service_url() { return OV_ACCOUNT_SERVICE_URL; }

std::string service_base(std::optional<std::string_view> environment, std::optional<std::string_view> settings_text) {
  // A value of white space alone counts as unset and falls through to the settings.
  if (environment && !ov_base::trim(*environment).empty()) return without_slash(ov_base::trim(*environment));
  std::optional<std::string_view> from_settings;
  if (settings_text) {
    for (const std::string_view line : ov_base::split_lines(*settings_text)) {
      const auto words = ov_base::split_whitespace(line);
      // Only lines of exactly two words count, and a later match replaces an earlier one. The view
      // points into settings_text and is copied on return.
      if (words.size() == 2 && words[0] == kServiceUrlKey) from_settings = words[1];
    }
  }
  if (from_settings) return without_slash(*from_settings);
  return without_slash(built_in_service_url());
}

std::string service_base_from_environment(std::optional<std::string_view> settings_text) {
  const char* value = std::getenv(kServiceUrlVariable);
  return service_base(value == nullptr ? std::nullopt : std::optional<std::string_view>(value), settings_text);
}

ov_platform::net::TlsSettings service_tls_settings(std::optional<std::string_view> root_file) {
  ov_platform::net::TlsSettings tls = ov_platform::net::web_tls_settings();
  if (!root_file || root_file->empty()) return tls;
  std::ifstream in{std::string(*root_file), std::ios::binary};
  std::string pem{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A file that did not open leaves pem empty, so it fails the marker search just as a file
  // without a certificate does.
  if (in.bad() || pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos) return tls;
  tls.extra_roots_pem = std::move(pem);
  return tls;
}

}  // namespace ov_app::account

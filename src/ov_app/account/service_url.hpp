// This file defines where the account service's base address comes from: a build setting
// (OV_ACCOUNT_SERVICE_URL), overridden by the key `serviceUrl` of settings.txt, overridden in turn by the
// environment variable OV_SERVICE_URL. Tests point it at their loopback service; the address is read once at
// start-up and never changes afterwards.
#pragma once

#include "ov_platform/net/tls.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace ov_app::account {

// The environment variable that overrides the address for one run.
inline constexpr const char* kServiceUrlVariable = "OV_SERVICE_URL";
// The settings.txt key that overrides the built-in address.
inline constexpr std::string_view kServiceUrlKey = "serviceUrl";

// The built-in address of this build.
std::string_view built_in_service_url();

// The address to use: a non-empty `environment` value first, then the last `serviceUrl` line of
// `settings_text` ("serviceUrl https://..."), then the built-in one. Values are trimmed; a trailing "/" is
// dropped, since request paths begin with one.
std::string service_base(std::optional<std::string_view> environment, std::optional<std::string_view> settings_text);

// `service_base` with this process's environment.
std::string service_base_from_environment(std::optional<std::string_view> settings_text);

// The environment variable naming a PEM file of one more root to trust for the service, for a local stand-in
// of the service that signs its own certificate (scripts/play sets it).
inline constexpr const char* kServiceRootVariable = "OV_SERVICE_ROOT";

// The web client's TLS settings for the account service: the usual ones, with the roots of the file that
// `root_file` names (OV_SERVICE_ROOT's value, when set) added. A missing or unreadable file adds nothing, so the
// service's certificate is then checked against the usual roots only.
ov_platform::net::TlsSettings service_tls_settings(std::optional<std::string_view> root_file);

}  // namespace ov_app::account

/*
 * Wraps three blocking libsecret calls so that their outcome comes back as a `std::expected`. An
 * entry is found by its `service` and `user` attributes, so storing, looking up and clearing must
 * all pass the same pair. `failure_of` turns a `GError` into a `SecretFailure` and frees it. A
 * missing entry is a success both when looking up and when clearing.
 */
#include "ov_devices/internal/secret_service.hpp"

#include <fmt/format.h>
#include <libsecret/secret.h>

namespace ov_platform::internal {
namespace {

// Entries carry the service and entry name as attributes; the schema name keeps them apart from other
// programs' items.
const SecretSchema* schema() {
  // Static because the callers get a pointer to it. The entry with the null name ends the
  // attribute list.
  static const SecretSchema kSchema = {"org.ombrevel.Credential",
                                       SECRET_SCHEMA_DONT_MATCH_NAME,
                                       {
                                           {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       },
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
  return &kSchema;
}

// Takes ownership of `error`, which must not be null and must not be used afterwards.
SecretFailure failure_of(GError* error) {
  // The domain is tested first because codes have a meaning only within their domain. A session
  // bus that cannot be reached gives a D-Bus or I/O error and so `Unreachable`; a `SECRET_ERROR`
  // other than the locked one gives `Other`.
  const bool unreachable = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
                           (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED);
  // The message belongs to the error, so it is copied before the error is freed.
  SecretFailure failure{unreachable ? SecretFailure::Kind::Unreachable : SecretFailure::Kind::Other,
                        error->message != nullptr ? error->message : "unknown failure"};
  g_error_free(error);
  return failure;
}

}  // namespace

std::expected<std::optional<std::vector<std::uint8_t>>, SecretFailure> lookup_secret(std::string_view service,
                                                                                     std::string_view name) {
  // A `string_view` need not end in a null, which the C calls below require.
  const std::string service_text(service), name_text(name);
  GError* error = nullptr;
  // The attributes are passed as name and value pairs, and the final null ends the list.
  SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", service_text.c_str(),
                                                          "user", name_text.c_str(), nullptr);
  // Checked before the value, since a null value alone means only that there is no such entry.
  if (error != nullptr) return std::unexpected(failure_of(error));
  if (value == nullptr) return std::optional<std::vector<std::uint8_t>>();
  gsize length = 0;
  const gchar* data = secret_value_get(value, &length);
  // `data` points into `value`, so the bytes must be copied before the reference is given up.
  std::vector<std::uint8_t> bytes(data, data + length);
  secret_value_unref(value);
  return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

std::expected<void, SecretFailure> store_secret(std::string_view service, std::string_view name,
                                                std::span<const std::uint8_t> secret) {
  const std::string service_text(service), name_text(name);
  // The label is for people looking through their keyring, such as "Ombrevel: session"; lookups do
  // not use it.
  const std::string label = fmt::format("{}: {}", service, name);
  SecretValue* value =
      secret_value_new(reinterpret_cast<const gchar*>(secret.data()), static_cast<gssize>(secret.size()), "text/plain");
  GError* error = nullptr;
  secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error,
                                    "service", service_text.c_str(), "user", name_text.c_str(), nullptr);
  // Given up before the error is checked, so that both ways out release it.
  secret_value_unref(value);
  if (error != nullptr) return std::unexpected(failure_of(error));
  return {};
}

std::expected<void, SecretFailure> clear_secret(std::string_view service, std::string_view name) {
  const std::string service_text(service), name_text(name);
  GError* error = nullptr;
  // Returns false without an error when there was no such entry, which counts as cleared.
  secret_password_clear_sync(schema(), nullptr, &error, "service", service_text.c_str(), "user", name_text.c_str(),
                             nullptr);
  if (error != nullptr) return std::unexpected(failure_of(error));
  return {};
}

}  // namespace ov_platform::internal

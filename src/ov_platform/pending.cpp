/*
 * Builds the log text of a storage error, quoting a refused name so that odd characters in it stay
 * visible.
 */
#include "ov_platform/pending.hpp"

#include "ov_base/utf8.hpp"

namespace ov_platform {

std::string to_string(const StorageError& error) {
  switch (error.kind) {
    case StorageErrorKind::InvalidName:
      return fmt::format("storage: {} is not a valid name", ov_base::debug_quoted(error.text));
    case StorageErrorKind::Failed:
      return fmt::format("storage: {}", error.text);
    case StorageErrorKind::Unavailable:
      return fmt::format("storage unavailable: {}", error.text);
  }
  // Reached only by a kind outside the three enumerators.
  return fmt::format("storage: {}", error.text);
}

}  // namespace ov_platform

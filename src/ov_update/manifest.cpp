/*
 * Turns the bytes of a manifest document into a `Manifest`, and checks files on disk against a
 * digest and size. `parse` first has the JSON read into a tree; the `read_` functions then walk it
 * record by record, with `fields_of` hiding whether a record was an object or an array. They
 * report faults as plain strings, `OV_TRY` passes the first one up, and `parse` wraps it as
 * `Unreadable`. Paths are judged last, over the whole manifest. `file_matches` stands apart and
 * shares no state with the reader.
 */
#include "ov_update/manifest.hpp"

#include "ov_update/internal/json_tree.hpp"
#include "ov_update/internal/safe_path.hpp"

#include "ov_base/try.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ov_update {

// Each byte gives two digits: 0x3f becomes '3' from its high half (3) and 'f' from its low half
// (15).
std::string sha256_hex(const Sha256& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(64, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    text[2 * i] = kDigits[digest[i] >> 4];
    text[2 * i + 1] = kDigits[digest[i] & 0xF];
  }
  return text;
}

}  // namespace ov_update

namespace ov_update::manifest {
namespace {

using internal::JsonValue;
using Read = std::expected<void, std::string>;

// One record's fields, in declared order: the object form looks them up by key, the positional form takes
// them by index.
struct Shape {
  const char* name;  // "struct File"
  std::span<const char* const> fields;
};

// The order is part of the format. An array record is matched by position, and the `read_`
// functions use the same positions as `fields[0]`, `fields[1]` and so on, so a change here must be
// made there too.
constexpr const char* kManifestFields[] = {"platform", "version", "protocol", "binary", "files", "packs"};
constexpr const char* kFileFields[] = {"path", "sha256", "size"};
constexpr const char* kPackFields[] = {"sha256", "files"};
constexpr const char* kBinaryFields[] = {"sha256", "size"};
// The names appear in error texts, for example "invalid length 5, expected struct Manifest with 6
// elements".
constexpr Shape kManifest{"struct Manifest", kManifestFields};
constexpr Shape kFile{"struct File", kFileFields};
constexpr Shape kPack{"struct Pack", kPackFields};
constexpr Shape kBinary{"struct Binary", kBinaryFields};

std::string wrong_type(const JsonValue& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", value.describe(), expected);
}

// The record's field values in declared order, from either form; unknown keys of the object form are skipped.
std::expected<std::vector<const JsonValue*>, std::string> fields_of(const JsonValue& value, const Shape& shape) {
  const std::size_t count = shape.fields.size();
  // The pointers lead into `value`, so the result must not outlive the JSON tree. Null marks a
  // field not yet found.
  std::vector<const JsonValue*> fields(count, nullptr);
  if (value.type == JsonValue::Type::Array) {
    // The array form has no names to tell fields apart, so a longer array is refused as well as a
    // shorter one.
    if (value.items.size() != count) {
      return std::unexpected(
          fmt::format("invalid length {}, expected {} with {} elements", value.items.size(), shape.name, count));
    }
    for (std::size_t i = 0; i < count; ++i) fields[i] = &value.items[i];
    return fields;
  }
  if (value.type != JsonValue::Type::Object) return std::unexpected(wrong_type(value, shape.name));
  // Keys must match exactly, so "Version" is an unknown key and `version` is then missing.
  // Repeated keys are not looked for here; the JSON reader refuses them earlier.
  for (std::size_t m = 0; m < value.keys.size(); ++m) {
    for (std::size_t i = 0; i < count; ++i) {
      if (value.keys[m] == shape.fields[i]) fields[i] = &value.values[m];
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    // A key whose value is null is present and fails later by its type, not here.
    if (fields[i] == nullptr) return std::unexpected(fmt::format("missing field `{}`", shape.fields[i]));
  }
  return fields;
}

std::expected<std::uint64_t, std::string> read_unsigned(const JsonValue& value, std::uint64_t max,
                                                        std::string_view what) {
  // The type test turns away negative numbers, fractions and strings; the limit below then narrows
  // the range, so 4294967296 fails as a u32.
  if (value.type != JsonValue::Type::Unsigned) return std::unexpected(wrong_type(value, what));
  if (value.number > max) return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", value.number, what));
  return value.number;
}

std::expected<std::string, std::string> read_string(const JsonValue& value) {
  if (value.type != JsonValue::Type::String) return std::unexpected(wrong_type(value, "a string"));
  return value.text;
}

// Capital letters give -1 like any other foreign character, so a digest has a single accepted
// spelling.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::expected<Sha256, std::string> read_sha256(const JsonValue& value) {
  OV_TRY(const std::string text, read_string(value));
  static constexpr const char* kMessage = "a SHA-256 is 64 lower-case hex digits";
  // Must come before the loop, which reads text positions 0 to 63 without further checks.
  if (text.size() != 64) return std::unexpected(kMessage);
  Sha256 digest;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = hex_digit(text[2 * i]);
    const int low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::unexpected(kMessage);
    // The shift binds tighter than the bar: "3f" gives 3 << 4 = 48, and 48 | 15 = 63.
    digest[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return digest;
}

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

std::expected<File, std::string> read_file(const JsonValue& value) {
  OV_TRY(const auto fields, fields_of(value, kFile));
  File file;
  OV_TRY(file.path, read_string(*fields[0]));
  OV_TRY(file.sha256, read_sha256(*fields[1]));
  OV_TRY(file.size, read_unsigned(*fields[2], kU64Max, "u64"));
  return file;
}

std::expected<std::vector<File>, std::string> read_files(const JsonValue& value) {
  if (value.type != JsonValue::Type::Array) return std::unexpected(wrong_type(value, "a sequence"));
  std::vector<File> files;
  files.reserve(value.items.size());
  for (const JsonValue& item : value.items) {
    // One bad entry fails the whole list; no partial list is returned.
    OV_TRY(File file, read_file(item));
    files.push_back(std::move(file));
  }
  return files;
}

std::expected<Pack, std::string> read_pack(const JsonValue& value) {
  OV_TRY(const auto fields, fields_of(value, kPack));
  Pack pack;
  OV_TRY(pack.sha256, read_sha256(*fields[0]));
  OV_TRY(pack.files, read_files(*fields[1]));
  return pack;
}

std::expected<Binary, std::string> read_binary(const JsonValue& value) {
  OV_TRY(const auto fields, fields_of(value, kBinary));
  Binary binary;
  OV_TRY(binary.sha256, read_sha256(*fields[0]));
  OV_TRY(binary.size, read_unsigned(*fields[1], kU64Max, "u64"));
  return binary;
}

std::expected<Manifest, std::string> read_manifest(const JsonValue& value) {
  OV_TRY(const auto fields, fields_of(value, kManifest));
  Manifest manifest;
  OV_TRY(manifest.platform, read_string(*fields[0]));
  OV_TRY(manifest.version, read_unsigned(*fields[1], kU64Max, "u64"));
  // Read as 64 bits but limited to the u32 maximum, so the cast below loses nothing.
  OV_TRY(const std::uint64_t protocol,
         read_unsigned(*fields[2], std::numeric_limits<std::uint32_t>::max(), "u32"));
  manifest.protocol = static_cast<std::uint32_t>(protocol);
  OV_TRY(manifest.binary, read_binary(*fields[3]));
  OV_TRY(manifest.files, read_files(*fields[4]));
  // Like `read_files`, the list itself has no positional or keyed form: it must be an array, and
  // an empty one is accepted.
  if (fields[5]->type != JsonValue::Type::Array) return std::unexpected(wrong_type(*fields[5], "a sequence"));
  manifest.packs.reserve(fields[5]->items.size());
  for (const JsonValue& item : fields[5]->items) {
    OV_TRY(Pack pack, read_pack(item));
    manifest.packs.push_back(std::move(pack));
  }
  return manifest;
}

// The first path that breaks a rule: "files" in order, then each pack's files, pack by pack.
const std::string* first_unsafe_path(const Manifest& manifest) {
  // One set serves the files and all packs, since they end up in the same version folder.
  internal::PathSet seen;
  // The path rules are tested first, so a path that breaks them is not added to the set. `insert`
  // returning false means a clash: with "Data/A.bin" in "files" and "data/a.bin" in a pack, the
  // second is reported.
  const auto unsafe = [&](const File& file) { return !internal::is_safe_path(file.path) || !seen.insert(file.path); };
  for (const File& file : manifest.files) {
    // The pointer leads into `manifest` and is valid as long as it is.
    if (unsafe(file)) return &file.path;
  }
  for (const Pack& pack : manifest.packs) {
    for (const File& file : pack.files) {
      if (unsafe(file)) return &file.path;
    }
  }
  return nullptr;
}

}  // namespace

std::expected<Manifest, UpdateError> parse(std::span<const std::uint8_t> document) {
  auto tree = internal::read_json(document);
  if (!tree) return std::unexpected(UpdateError::unreadable(std::move(tree).error()));
  // Shape comes before paths: a document with both a missing field and a bad path is reported as
  // `Unreadable`.
  auto manifest = read_manifest(*tree);
  if (!manifest) return std::unexpected(UpdateError::unreadable(std::move(manifest).error()));
  if (const std::string* path = first_unsafe_path(*manifest)) return std::unexpected(UpdateError::unsafe_path(*path));
  return std::move(*manifest);
}

bool file_matches(const std::filesystem::path& path, const Content& content) {
  struct stat info {};
  // Testing for a regular file before opening keeps a named pipe from blocking the open.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // A wrong size settles the answer without reading and hashing the file.
  if (static_cast<std::uint64_t>(info.st_size) != content.size) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  Sha256Hasher hasher;
  std::vector<std::uint8_t> buffer(65'536);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      // A signal can interrupt the read before any data arrives; that is no failure of the file,
      // so it is tried again.
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    // A read may return less than the buffer holds, so just the first `n` bytes are hashed.
    hasher.update(std::span(buffer.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  // After a read error the digest would cover part of the file at best, so it is not compared. The
  // descriptor is already closed on this path too.
  if (!ok) return false;
  return hasher.finish() == content.sha256;
}

}  // namespace ov_update::manifest

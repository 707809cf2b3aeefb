#include "ov_update/layout.hpp"

#include "ov_base/utf8.hpp"

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ov_update {
namespace {

std::expected<void, OsError> create_root(const std::filesystem::path& root) {
  std::error_code error;
  std::filesystem::create_directories(root, error);
  if (error) return std::unexpected(OsError::from(error));
  return {};
}

// Removes version folders that neither marker names; nothing here fails the commit.
void clean_up(const std::filesystem::path& root, std::optional<std::uint64_t> running) {
  const auto current = read_marker(root, "current");
  const auto previous = read_marker(root, "previous");
  if (!current || !previous) return;
  std::error_code error;
  std::filesystem::directory_iterator entries(root / "versions", error);
  if (error) return;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) return;
    const std::string name = entries->path().filename().native();
    if (!ov_base::is_valid_utf8(name)) continue;
    const auto version = parse_version(name);
    if (!version || version == *current || version == *previous) continue;
    // Linux lets a running executable's folder go; the running version stays for the game to keep its files.
    if (version == running) continue;
    static_cast<void>(::unlink((entries->path() / "manifest.json").c_str()));
    struct stat info {};
    if (::lstat(entries->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entries->path(), ignored);
  }
}

}  // namespace

std::expected<void, OsError> write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  std::filesystem::path temporary = target;
  temporary += ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(OsError::last());
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const OsError failure = n < 0 ? OsError::last() : OsError::write_zero();
      ::close(fd);
      return std::unexpected(failure);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0) {
    const OsError failure = OsError::last();
    ::close(fd);
    return std::unexpected(failure);
  }
  ::close(fd);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return std::unexpected(OsError::last());
  return {};
}

std::expected<void, OsError> write_atomic(const std::filesystem::path& target, std::string_view text) {
  return write_atomic(target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::expected<void, OsError> remove_marker(const std::filesystem::path& root, std::string_view name) {
  const std::filesystem::path path = root / name;
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::unexpected(OsError::last());
}

std::expected<void, OsError> set_current(const std::filesystem::path& root, std::string_view text) {
  if (auto made = create_root(root); !made) return made;
  return write_atomic(root / "current", text);
}

std::expected<void, UpdateError> commit_version(Plan plan, std::optional<std::uint64_t> running) {
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    if (!plan.done[i].load()) return std::unexpected(UpdateError::incomplete());
  }
  const std::uint64_t version = plan.manifest->version;
  const std::filesystem::path& root = plan.root;
  const auto root_error = [&](OsError os) { return std::unexpected(UpdateError::io(root, std::move(os))); };

  // The executable arrives as a plain file, linked or copied; it must start whichever way it came.
  const std::filesystem::path folder = version_dir(root, version);
  if (::chmod((folder / "ombrevel").c_str(), 0755) != 0) {
    return std::unexpected(UpdateError::io(folder / "ombrevel", OsError::last()));
  }
  const std::filesystem::path manifest_path = folder / "manifest.json";
  if (auto written = write_atomic(manifest_path, plan.manifest->bytes); !written) {
    return std::unexpected(UpdateError::io(manifest_path, std::move(written).error()));
  }
  auto current = read_marker(root, "current");
  if (!current) return root_error(std::move(current).error());
  const std::optional<std::uint64_t> fallback = plan.reuse ? plan.reuse : *current;
  if (fallback && *fallback != version && is_installed(root, *fallback)) {
    if (auto made = create_root(root); !made) return root_error(std::move(made).error());
    if (auto written = write_atomic(root / "previous", std::to_string(*fallback)); !written) {
      return root_error(std::move(written).error());
    }
  }
  if (auto removed = remove_marker(root, "starting"); !removed) return root_error(std::move(removed).error());
  if (auto written = set_current(root, std::to_string(version)); !written) return root_error(std::move(written).error());
  clean_up(root, running);
  return {};
}

std::uint32_t starting_attempts(std::string_view starting, std::uint64_t current) {
  const std::size_t space = starting.find(' ');
  if (space == std::string_view::npos) return 0;
  if (parse_version(starting.substr(0, space)) != current) return 0;
  const auto attempts = parse_version(starting.substr(space + 1));
  if (!attempts || *attempts > std::numeric_limits<std::uint32_t>::max()) return 0;
  return static_cast<std::uint32_t>(*attempts);
}

std::optional<InstallRoot> find_install_root(const std::filesystem::path& executable) {
  if (executable.filename() != "ombrevel") return std::nullopt;
  const std::filesystem::path folder = executable.parent_path();
  const std::string name = folder.filename().native();
  if (!ov_base::is_valid_utf8(name)) return std::nullopt;
  const auto version = parse_version(name);
  if (!version) return std::nullopt;
  const std::filesystem::path versions = folder.parent_path();
  if (versions.filename() != "versions") return std::nullopt;
  const std::filesystem::path root = versions.parent_path();
  struct stat info {};
  if (::stat((root / "current").c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return InstallRoot{root, *version};
}

}  // namespace ov_update

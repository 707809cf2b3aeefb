#include "ov_update/layout.hpp"

#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/unique_fd.hpp"

#include <cerrno>
#include <limits>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ov_update {
namespace {

using ov_platform::UniqueFd;

std::expected<void, OsError> create_root(const std::filesystem::path& root) {
  std::error_code error;
  std::filesystem::create_directories(root, error);
  if (error) return std::unexpected(OsError::from(error));
  return {};
}

constexpr std::string_view kLogTarget = "ov_update::layout";

// Opens the folder `name` inside `parent` only when it is a folder itself, never through a link.
UniqueFd open_folder_at(int parent, const char* name) {
  return UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The names in the open folder `folder`, "." and ".." left out. Listed whole before anything is removed;
// an error while listing ends the list where it stands.
std::vector<std::string> list_names(int folder) {
  std::vector<std::string> names;
  const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return names;
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    ::close(copy);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);  // closes `copy`
  return names;
}

// Removes everything inside the open folder `folder`. Every step goes through descriptors of folders opened
// without following links, so a link (or a folder swapped for one meanwhile) is removed itself and nothing
// it points at is touched. Failures leave their entry in place.
void remove_contents(int folder) {
  for (const std::string& name : list_names(folder)) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      if (const UniqueFd inner = open_folder_at(folder, name.c_str())) remove_contents(inner.get());
      static_cast<void>(::unlinkat(folder, name.c_str(), AT_REMOVEDIR));
    } else {
      static_cast<void>(::unlinkat(folder, name.c_str(), 0));
    }
  }
}

// Removes version folders that neither marker names; nothing here fails the commit. Only plain folders
// inside the install root are touched: `versions` or an entry that is a link may lead anywhere, and is
// left where it is with a warning.
void clean_up(const std::filesystem::path& root, std::optional<std::uint64_t> running) {
  const auto current = read_marker(root, "current");
  const auto previous = read_marker(root, "previous");
  if (!current || !previous) return;
  const std::filesystem::path versions_path = root / "versions";
  const UniqueFd versions(::open(versions_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!versions) {
    if (errno == ELOOP || errno == ENOTDIR) {
      ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "update: clean-up leaves {}: not a folder",
                   display(versions_path));
    }
    return;
  }
  for (const std::string& name : list_names(versions.get())) {
    if (!ov_base::is_valid_utf8(name)) continue;
    const auto version = parse_version(name);
    if (!version || version == *current || version == *previous) continue;
    // Linux lets a running executable's folder go; the running version stays for the game to keep its files.
    if (version == running) continue;
    const UniqueFd folder = open_folder_at(versions.get(), name.c_str());
    if (!folder) {
      if (errno == ELOOP || errno == ENOTDIR) {
        ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "update: clean-up leaves {}: not a folder",
                     display(versions_path / name));
      }
      continue;
    }
    // The manifest goes first: a removal cut short never leaves a folder that counts as installed.
    static_cast<void>(::unlinkat(folder.get(), "manifest.json", 0));
    remove_contents(folder.get());
    static_cast<void>(::unlinkat(versions.get(), name.c_str(), AT_REMOVEDIR));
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

/*
 * Finds a vendor library on disk, checks who signed it and loads it, asking the operating system
 * through the `System` it is given. `load_signed` takes the first existing file among
 * `candidates`, opens and verifies it, compares the signer with `publishers_for` and only then
 * loads. Each failure returns a short text, and those from the signature check on also log the
 * detail. With `LinuxSystem` an existing file gets no further than the signature check, so nothing
 * is loaded. `process_runtime` holds the state that calls share: whether the C++ runtime was found
 * missing.
 */
#include "ov_vendor/dll.hpp"

#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace ov_vendor::dll {
namespace {

constexpr std::string_view kTarget = "ov_vendor::dll";
// WinVerifyTrust's answer when no trust provider knows the file's kind.
constexpr std::uint32_t kTrustProviderUnknown = 0x800b0001u;
// A load can fail with this code because something the DLL depends on is absent, so it is the one
// that sets off the runtime check.
constexpr std::int64_t kModuleNotFound = 126;

// Bytes outside A to Z, including those of multi-byte UTF-8 characters, pass through unchanged,
// whatever the locale.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lower_ascii(a) == lower_ascii(b);
}

std::string quoted_list(const std::vector<std::string_view>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("\"{}\"", names[i]);
  }
  return out + "]";
}

// The `error_code` overload doesn't throw on a file system error: a missing or unreachable path
// simply counts as no file.
bool is_file(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

class LinuxSystem final : public System {
 public:
  std::optional<std::filesystem::path> executable() override {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return path;
  }
  std::expected<std::shared_ptr<void>, std::string> open(const std::filesystem::path& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(error_text(errno));
    // The descriptor lives on the heap so that a `shared_ptr<void>` can carry it. The deleter
    // closes it and frees the int when the last owner lets go.
    return std::shared_ptr<void>(new int(fd), [](void* p) {
      auto* held = static_cast<int*>(p);
      ::close(*held);
      delete held;
    });
  }
  // The result is non-zero for any file, so `load_signed` refuses it before it gets to `load`.
  Trust verify(const std::filesystem::path&, const std::shared_ptr<void>&) override {
    return Trust{kTrustProviderUnknown, {}};
  }
  std::expected<std::shared_ptr<void>, LoadFailure> load(const std::filesystem::path&) override {
    // -1 stands for a failure without a system error code; `load_signed` has a fixed text for it.
    return std::unexpected(LoadFailure{-1});
  }
  bool loads_from_system(std::string_view) override { return false; }
  std::string error_text(std::int64_t code) override {
    // Code 2 gives a text ending in " (os error 2)", the suffix that `clean_os_message` cuts off
    // again.
    return fmt::format("{} (os error {})", std::generic_category().message(static_cast<int>(code)), code);
  }
};

}  // namespace

System& linux_system() {
  static LinuxSystem system;
  return system;
}

bool RuntimeState::missing() const { return missing_.load(std::memory_order_relaxed); }

// The first caller's `system` decides the list for the life of this object; later calls return it
// without asking again. `call_once` makes concurrent callers wait until the list is filled, and
// nothing changes it afterwards, so the reference can be read without a lock.
const std::vector<std::string>& RuntimeState::missing_runtime(System& system) {
  std::call_once(found_, [&] {
    for (const char* name : {"vcruntime140.dll", "vcruntime140_1.dll", "msvcp140.dll"}) {
      if (!system.loads_from_system(name)) missing_names_.emplace_back(name);
    }
  });
  return missing_names_;
}

void RuntimeState::check(System& system) {
  const std::vector<std::string>& names = missing_runtime(system);
  if (names.empty()) return;
  // Relaxed order is enough, as the flag publishes no other data: its readers learn that something
  // is missing, not which names.
  missing_.store(true, std::memory_order_relaxed);
  std::call_once(warned_, [&] {
    ov_base::log(ov_base::LogLevel::Warn, kTarget,
                 "vendor: the Microsoft Visual C++ runtime is missing ({}): the vendors\u2019 DLLs need it",
                 fmt::join(names, ", "));
  });
}

RuntimeState& process_runtime() {
  static RuntimeState state;
  return state;
}

// An empty list accepts no publisher, so `load_signed` refuses a file with any other name. Case
// doesn't matter: "SL.Common.dll" counts through its "sl." prefix.
std::vector<std::string_view> publishers_for(std::string_view file_name) {
  const std::string name = lower_ascii(file_name);
  if (name == "libxess.dll") return {"Intel Corporation"};
  if (name == "sl.interposer.dll" || name.starts_with("nv") || name.starts_with("sl.")) return {"NVIDIA Corporation"};
  return {};
}

// "Access is denied. (os error 5)" becomes "Access is denied". The suffix has to go first, because
// it hides the white space and full stops at the end of the message.
std::string clean_os_message(std::string_view message) {
  if (const std::size_t at = message.rfind(" (os error "); at != std::string_view::npos) message = message.substr(0, at);
  message = ov_base::trim(message);
  while (message.ends_with('.')) message.remove_suffix(1);
  return std::string(message);
}

// For /work/target/debug/game, "libxess.dll" and the folder "xess/bin" this gives
// /work/target/debug/libxess.dll, then /work/vendor/xess/bin/libxess.dll if /work/vendor is a
// directory. The paths are in order of preference and needn't exist.
std::vector<std::filesystem::path> candidates(const std::filesystem::path& executable, std::string_view file_name,
                                              std::string_view folder) {
  std::vector<std::filesystem::path> out;
  const std::filesystem::path home = executable.parent_path();
  out.push_back(home / file_name);
  for (std::filesystem::path at = home; !at.empty(); at = at.parent_path()) {
    if (at.filename() == "target" && at.has_parent_path() && at.parent_path() != at) {
      const std::filesystem::path vendor = at.parent_path() / "vendor";
      std::error_code ec;
      // Without a `vendor` directory beside this `target` the walk goes on, so one further up can
      // still match.
      if (std::filesystem::is_directory(vendor, ec)) {
        std::filesystem::path b = vendor;
        // Appends the folder part by part and skips empty parts: "a//b/" adds a, then b.
        for (std::string_view rest = folder; !rest.empty();) {
          const std::size_t slash = rest.find('/');
          const std::string_view part = rest.substr(0, slash);
          if (!part.empty()) b /= part;
          rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        out.push_back(b / file_name);
        break;
      }
    }
    // The root is its own parent, so without this the walk would never end.
    if (at == at.parent_path()) break;
  }
  return out;
}

std::expected<VendorLibrary, std::string> load_signed(System& system, RuntimeState& runtime,
                                                      std::string_view file_name, std::string_view folder) {
  const std::string not_found = fmt::format("{} not found", file_name);
  const std::optional<std::filesystem::path> executable = system.executable();
  if (!executable) return std::unexpected(not_found);
  std::optional<std::filesystem::path> path;
  // The first existing file is final: if it fails a later check, the next candidate isn't tried.
  for (const std::filesystem::path& candidate : candidates(*executable, file_name, folder)) {
    if (is_file(candidate)) {
      path = candidate;
      break;
    }
  }
  if (!path) return std::unexpected(not_found);

  auto file = system.open(*path);
  if (!file) return std::unexpected(fmt::format("{} couldn\u2019t be opened: {}", file_name, file.error()));
  const std::string unsigned_text = fmt::format("{} is not signed by its publisher", file_name);
  const Trust trust = system.verify(*path, *file);
  // Zero is the one passing result. The log gets the path and the code, while the caller gets the
  // same general text as for a wrong publisher.
  if (trust.result != 0) {
    ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: {} is not signed or its signature isn't trusted (0x{:08x})",
                 path->string(), trust.result);
    return std::unexpected(unsigned_text);
  }
  const std::string organisation(ov_base::trim(trust.organisation));
  const std::vector<std::string_view> accepted = publishers_for(file_name);
  bool matches = false;
  for (std::string_view name : accepted) matches = matches || equal_ignoring_ascii_case(organisation, name);
  // An empty organisation is refused on its own account, whatever the accepted list holds.
  if (organisation.empty() || !matches) {
    ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: {} is signed by {}, not by {}: not loaded", path->string(),
                 organisation, quoted_list(accepted));
    return std::unexpected(unsigned_text);
  }

  auto loaded = system.load(*path);
  file->reset();  // the verified file stays open until the load has been tried
  if (loaded) return VendorLibrary{std::move(*loaded), *path};
  const std::int64_t code = loaded.error().code;
  const std::string message = code == -1 ? std::string("LoadLibraryExW failed, but system did not report the error")
                                         : clean_os_message(system.error_text(code));
  ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: {}: Windows error {}: {}", file_name, code, message);
  // This only records and logs the missing runtime; the caller gets the same error text either
  // way.
  if (code == kModuleNotFound) runtime.check(system);
  return std::unexpected(fmt::format("{} couldn\u2019t be loaded (Windows error {}: {})", file_name, code, message));
}

std::expected<VendorLibrary, std::string> load_signed(std::string_view file_name, std::string_view folder) {
  return load_signed(linux_system(), process_runtime(), file_name, folder);
}

}  // namespace ov_vendor::dll

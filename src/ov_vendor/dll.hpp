// This file defines the loading of the vendors' signed libraries (`load_signed`): the library is looked for
// beside the executable, then under `vendor/<folder>` beside a `target` ancestor of it; it is held open,
// its signature is verified by the system's trust provider, the signer's organisation is compared with the
// publisher its file name belongs to (`publishers_for`), and only then is it mapped. A load that fails
// because a module it depends on is missing (Windows error 126) checks once whether Microsoft's Visual C++
// runtime can be loaded (`RuntimeState`).
//
// The operating system's part of these steps sits behind `System`. Windows has the trust provider and the
// loader; this platform has no trust provider for shared objects, so `linux_system()` refuses every found
// library as unsigned and nothing is ever mapped. Tests drive the later steps through a scripted `System`.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_vendor::dll {

// A loaded vendor library. Callers keep it for the rest of the process and never unload it.
struct VendorLibrary {
  std::shared_ptr<void> library;  // the module handle
  std::filesystem::path path;     // where it was loaded from (printed in the callers' log lines)
};

// What the trust provider said of a file: its result (0 trusted) and the signer's organisation as read
// from the signing certificate's subject (empty when none could be read).
struct Trust {
  std::uint32_t result = 0;
  std::string organisation;
};

// The outcome of a failed load: the system's error code, or -1 when it reported none.
struct LoadFailure {
  std::int64_t code = -1;
};

// The operating system's side of a load.
class System {
 public:
  virtual ~System() = default;
  // The running executable's full path; none when it cannot be determined.
  virtual std::optional<std::filesystem::path> executable() = 0;
  // Opens the file for reading while others may read it but not change it; the handle stays open until it is
  // dropped. The error is the system's text in the standard form ("... (os error 2)").
  virtual std::expected<std::shared_ptr<void>, std::string> open(const std::filesystem::path& path) = 0;
  // Verifies the file's signature without interface, revocation checks or network; `file` is the open handle.
  virtual Trust verify(const std::filesystem::path& path, const std::shared_ptr<void>& file) = 0;
  // Maps the library with its dependencies searched only in its folder and the safe default folders.
  virtual std::expected<std::shared_ptr<void>, LoadFailure> load(const std::filesystem::path& path) = 0;
  // Whether the named library loads from the system folder (released again at once).
  virtual bool loads_from_system(std::string_view name) = 0;
  // The system's text for an error code in the standard form, ending in " (os error N)".
  virtual std::string error_text(std::int64_t code) = 0;
};

// This platform's system: no trust provider for shared objects, so `verify` answers
// TRUST_E_PROVIDER_UNKNOWN (0x800b0001) and `load` is never reached; it and the system-folder probe refuse.
System& linux_system();

// The runtime state of a process: which runtime libraries are missing (found once, on first need), whether
// the runtime is known missing, and whether its warning was logged.
class RuntimeState {
 public:
  // True once a load failed with error 126 while a runtime library is missing. Readers may see it one call late.
  bool missing() const;
  // The names among "vcruntime140.dll", "vcruntime140_1.dll", "msvcp140.dll" that do not load, found once.
  const std::vector<std::string>& missing_runtime(System& system);
  // The check after a load failed with error 126: sets the flag and logs the warning once when a runtime
  // library is missing.
  void check(System& system);

 private:
  std::once_flag found_;
  std::vector<std::string> missing_names_;  // written once under found_
  std::atomic<bool> missing_{false};
  std::once_flag warned_;
};

// The process's runtime state (`RUNTIME_MISSING` and its companions).
RuntimeState& process_runtime();

// The organisations allowed to sign a library of this file name (lower-cased in ASCII first): "libxess.dll"
// Intel, "sl.interposer.dll" and names beginning "nv" or "sl." NVIDIA, anything else none.
std::vector<std::string_view> publishers_for(std::string_view file_name);

// A system error text without its " (os error N)" ending, trimmed, without trailing full stops.
std::string clean_os_message(std::string_view message);

// Finds, verifies and loads `file_name` ("libxess.dll"); `folder` ("xess/bin") is used only for the place
// under "vendor". The error text names the file; callers put their own prefix before it.
std::expected<VendorLibrary, std::string> load_signed(std::string_view file_name, std::string_view folder);
std::expected<VendorLibrary, std::string> load_signed(System& system, RuntimeState& runtime,
                                                      std::string_view file_name, std::string_view folder);

// Where `load_signed` looks, in order: beside the executable, then below "vendor" beside the first "target"
// ancestor that has such a directory. Each is tried only when it is a file.
std::vector<std::filesystem::path> candidates(const std::filesystem::path& executable, std::string_view file_name,
                                              std::string_view folder);

}  // namespace ov_vendor::dll

// This file defines `FakeSystem`, a scripted operating system for the signed-library loader's tests: the
// executable's path, what the trust provider answers, how the load ends and which runtime libraries load
// from the system folder, with a count of every load tried.
//
//   ov_vendor::testing::FakeSystem system(folder / "target/release/ombrevel");
//   system.trust = {0, "NVIDIA Corporation"};
//   system.load_code = 126;                     // the load fails: a dependency is missing
//   system.system_libraries = {"vcruntime140.dll", "msvcp140.dll"};
#pragma once

#include "ov_vendor/dll.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace ov_vendor::testing {

class FakeSystem final : public dll::System {
 public:
  explicit FakeSystem(std::optional<std::filesystem::path> executable) : executable_(std::move(executable)) {}

  dll::Trust trust;
  std::optional<std::int64_t> load_code;  // none: the load succeeds
  std::set<std::string> system_libraries;  // the runtime libraries that load
  int loads = 0;
  int system_probes = 0;

  std::optional<std::filesystem::path> executable() override { return executable_; }
  std::expected<std::shared_ptr<void>, std::string> open(const std::filesystem::path&) override {
    return std::make_shared<int>(0);
  }
  dll::Trust verify(const std::filesystem::path&, const std::shared_ptr<void>&) override { return trust; }
  std::expected<std::shared_ptr<void>, dll::LoadFailure> load(const std::filesystem::path&) override {
    ++loads;
    if (load_code) return std::unexpected(dll::LoadFailure{*load_code});
    return std::make_shared<int>(1);
  }
  bool loads_from_system(std::string_view name) override {
    ++system_probes;
    return system_libraries.contains(std::string(name));
  }
  std::string error_text(std::int64_t code) override {
    if (code == 126) return "The specified module could not be found. (os error 126)";
    return fmt_error(code);
  }

 private:
  static std::string fmt_error(std::int64_t code) { return "Some error. (os error " + std::to_string(code) + ")"; }
  std::optional<std::filesystem::path> executable_;
};

}  // namespace ov_vendor::testing

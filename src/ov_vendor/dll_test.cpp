/*
 * Checks how vendor libraries are found, matched to a publisher, verified and loaded, from the
 * small text and path helpers up to whole `load_signed` calls. The library files are two-byte
 * dummies in temporary folders, since a scripted `FakeSystem` supplies the trust result, the load
 * result and the runtime libraries that can be found. Refusals and failures are judged by both the
 * returned error and the recorded log lines, and the fake's counters show which steps were
 * reached. The last test uses `linux_system()` and a file beside the running test program instead.
 */
#include "ov_vendor/dll.hpp"

#include "ov_vendor/reasons.hpp"
#include "ov_vendor/testing/fake_system.hpp"
#include "ov_vendor/testing/recorded_log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace ov_vendor::dll {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A folder of its own under the system's temporary folder, removed at the end.
class Folder {
 public:
  // The process id keeps test processes running at the same time apart, and the counter does so
  // for several folders within one process.
  Folder() : path_(std::filesystem::temp_directory_path() / ("ov_vendor_dll_" + std::to_string(::getpid()) + "_" +
                                                               std::to_string(counter_++))) {
    std::filesystem::create_directories(path_);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  // Creates the parent folders as well, so a nested path such as "vendor/xess/bin/libxess.dll"
  // needs no preparation. The temporary stream closes at the end of its statement, so the file is
  // complete on disk before its path is returned.
  std::filesystem::path file(const std::filesystem::path& relative) const {
    // Pass a relative path: `/` with an absolute right-hand side drops `path_`, and the file would
    // land outside the folder.
    const std::filesystem::path at = path_ / relative;
    std::filesystem::create_directories(at.parent_path());
    std::ofstream(at) << "MZ";
    return at;
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

TEST(PublishersTest, FileNamesMapToTheirPublisherIgnoringAsciiCase) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(publishers_for("libxess.dll"), V{"Intel Corporation"});
  EXPECT_EQ(publishers_for("LibXeSS.DLL"), V{"Intel Corporation"});
  EXPECT_EQ(publishers_for("sl.interposer.dll"), V{"NVIDIA Corporation"});
  EXPECT_EQ(publishers_for("NvSomething.DLL"), V{"NVIDIA Corporation"});
  EXPECT_EQ(publishers_for("sl.dlss.dll"), V{"NVIDIA Corporation"});
  // Near misses: "n" is shorter than the prefix "nv", the empty name must be accepted as input,
  // and "libxess.dll.bak" shows that Intel's library is matched by its whole name, not by its
  // beginning.
  for (const char* name : {"xess.dll", "foo.dll", "n", "", "libxess.dll.bak"}) {
    EXPECT_THAT(publishers_for(name), IsEmpty()) << name;
  }
}

TEST(CleanOsMessageTest, DropsTheCodeEndingSpacesAndFullStops) {
  // The order of the steps matters here: the full stop ends the text only once the code ending and
  // the space before it are gone.
  EXPECT_EQ(clean_os_message("The specified module could not be found. (os error 126)"),
            "The specified module could not be found");
  EXPECT_EQ(clean_os_message("  Access is denied...  "), "Access is denied");
  // Just the last code ending is cut; an earlier one stays as part of the message.
  EXPECT_EQ(clean_os_message("a (os error 1) b (os error 2)"), "a (os error 1) b");
}

TEST(CandidatesTest, BesideTheExecutableThenVendorBesideATargetAncestor) {
  Folder g;
  // Neither the executable nor the library is ever created here: `candidates` lists places, and
  // whether a file is there is checked later by `load_signed`.
  const std::filesystem::path exe = g.path() / "target/release/ombrevel";
  std::filesystem::create_directories(exe.parent_path());
  // No "vendor" folder: only the place beside the executable.
  EXPECT_THAT(candidates(exe, "libxess.dll", "xess/bin"), ElementsAre(exe.parent_path() / "libxess.dll"));
  // The folder above "target" now holds "vendor", so going up from target/release/ombrevel reaches
  // "target" and yields the second place.
  std::filesystem::create_directories(g.path() / "vendor");
  EXPECT_THAT(candidates(exe, "libxess.dll", "xess/bin"),
              ElementsAre(exe.parent_path() / "libxess.dll", g.path() / "vendor/xess/bin/libxess.dll"));
  // Another case of "target" is not taken for it.
  const std::filesystem::path other = g.path() / "Target/release/ombrevel";
  EXPECT_THAT(candidates(other, "libxess.dll", "xess/bin"), ElementsAre(other.parent_path() / "libxess.dll"));
}

TEST(LoadSignedTest, FindsTheFileBesideTheExecutableFirstThenUnderVendor) {
  Folder g;
  testing::FakeSystem system(g.path() / "target/release/ombrevel");
  system.trust = {0, "Intel Corporation"};
  RuntimeState runtime;
  // Nothing exists yet, not even the executable's folder, and that must end as an ordinary "not
  // found". The same system and runtime serve the later calls, so a failed search must not be
  // remembered.
  auto missing = load_signed(system, runtime, "libxess.dll", "xess/bin");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "libxess.dll not found");
  const std::filesystem::path under_vendor = g.file("vendor/xess/bin/libxess.dll");
  auto found = load_signed(system, runtime, "libxess.dll", "xess/bin");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->path, under_vendor);
  // Both places now hold the library, so the result proves the order of the search and not merely
  // that a file was found.
  const std::filesystem::path beside = g.file("target/release/libxess.dll");
  found = load_signed(system, runtime, "libxess.dll", "xess/bin");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->path, beside);
  // With no known executable path there is nowhere to search, which gives the same error as an
  // absent file, although both copies still exist.
  testing::FakeSystem lost(std::nullopt);
  EXPECT_EQ(load_signed(lost, runtime, "libxess.dll", "xess/bin").error(), "libxess.dll not found");
}

TEST(LoadSignedTest, RefusesFilesNotSignedByTheirPublisher) {
  Folder g;
  const std::filesystem::path dll = g.file("bin/sl.interposer.dll");
  // The files must exist, or the cases below would end at "not found" before any signature is
  // looked at.
  g.file("bin/libxess.dll");
  g.file("bin/foo.dll");
  testing::FakeSystem system(g.path() / "bin/ombrevel");
  RuntimeState runtime;
  struct Case {
    const char* file;
    Trust trust;
    const char* line;
  };
  const std::string path = dll.string();
  const std::string foo = (g.path() / "bin/foo.dll").string();
  // A non-zero trust result is refused whatever the signer and logged as eight hex digits, so 5
  // becomes 0x00000005. With result 0 the organisation decides: a longer name that merely begins
  // with the publisher's is refused, and "foo.dll" has no publisher, so no signer will do.
  for (const Case& c : {
           Case{"sl.interposer.dll", {0x800b0100u, ""}, "is not signed or its signature isn't trusted (0x800b0100)"},
           Case{"sl.interposer.dll", {5, ""}, "is not signed or its signature isn't trusted (0x00000005)"},
           Case{"sl.interposer.dll", {0, "Intel Corporation"}, "is signed by Intel Corporation, not by [\"NVIDIA Corporation\"]: not loaded"},
           Case{"sl.interposer.dll", {0, "NVIDIA Corporation Ltd"},
                "is signed by NVIDIA Corporation Ltd, not by [\"NVIDIA Corporation\"]: not loaded"},
           Case{"sl.interposer.dll", {0, ""}, "is signed by , not by [\"NVIDIA Corporation\"]: not loaded"},
           Case{"foo.dll", {0, "NVIDIA Corporation"}, "is signed by NVIDIA Corporation, not by []: not loaded"},
       }) {
    // A fresh log for each case, so that `ElementsAre` sees the line of this case alone.
    ov_vendor::testing::RecordedLog log(ov_base::LogLevel::Info);
    system.trust = c.trust;
    auto refused = load_signed(system, runtime, c.file, "streamline/bin/x64");
    ASSERT_FALSE(refused.has_value()) << c.line;
    // The returned error carries the bare file name and no detail; the full path and the cause go
    // to the log.
    EXPECT_EQ(refused.error(), std::string(c.file) + " is not signed by its publisher");
    const std::string shown = std::string(c.file) == "foo.dll" ? foo : path;
    EXPECT_THAT(log.lines(), ElementsAre("vendor: " + shown + " " + c.line));
  }
  // Six refusals and not one load: mapping a library can run its code, so verification has to come
  // first.
  EXPECT_EQ(system.loads, 0);
  // Case and spaces around the organisation do not matter.
  system.trust = {0, "  nvidia corporation \t"};
  EXPECT_TRUE(load_signed(system, runtime, "sl.interposer.dll", "streamline/bin/x64").has_value());
  EXPECT_EQ(system.loads, 1);
}

TEST(LoadSignedTest, AMissingDependencyChecksTheRuntimeOnceAndWarnsOnce) {
  Folder g;
  g.file("bin/libxess.dll");
  testing::FakeSystem system(g.path() / "bin/ombrevel");
  system.trust = {0, "Intel Corporation"};
  system.load_code = 126;
  // Leaves out "vcruntime140_1.dll", the one name the warning must then list.
  system.system_libraries = {"vcruntime140.dll", "msvcp140.dll"};
  RuntimeState runtime;
  Reasons reasons;
  // A reason stored beforehand shows below that the runtime message takes precedence when read,
  // without overwriting what was stored.
  reasons.set(VendorFeature::Xess, "XeSS: something else");
  ov_vendor::testing::RecordedLog log(ov_base::LogLevel::Info);
  // Three failures tell the once-only work from the repeated: 3 probes in total rather than 9 and
  // one runtime warning, but a log line for every failed load.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(load_signed(system, runtime, "libxess.dll", "xess/bin").error(),
              "libxess.dll couldn\u2019t be loaded (Windows error 126: The specified module could not be found)");
  }
  EXPECT_EQ(system.system_probes, 3);  // the three runtime libraries, once
  EXPECT_TRUE(runtime.missing());
  EXPECT_EQ(log.count_containing("vendor: the Microsoft Visual C++ runtime is missing (vcruntime140_1.dll): the "
                                 "vendors\u2019 DLLs need it"),
            1u);
  EXPECT_EQ(log.count_containing("vendor: libxess.dll: Windows error 126: The specified module could not be found"), 3u);
  for (VendorFeature f : {VendorFeature::Dlss, VendorFeature::Xess, VendorFeature::DlssFrameGeneration}) {
    EXPECT_EQ(reasons.reason(f, runtime), runtime_message());
  }
  EXPECT_EQ(reasons.stored(VendorFeature::Xess), "XeSS: something else");
}

TEST(LoadSignedTest, OtherLoadFailuresDoNotCheckTheRuntime) {
  Folder g;
  g.file("bin/libxess.dll");
  testing::FakeSystem system(g.path() / "bin/ombrevel");
  system.trust = {0, "Intel Corporation"};
  RuntimeState runtime;
  system.load_code = 193;
  EXPECT_EQ(load_signed(system, runtime, "libxess.dll", "xess/bin").error(),
            "libxess.dll couldn\u2019t be loaded (Windows error 193: Some error)");
  // -1 stands for a failure without a reported code; it takes the same message form as a real
  // code.
  system.load_code = -1;
  EXPECT_EQ(load_signed(system, runtime, "libxess.dll", "xess/bin").error(),
            "libxess.dll couldn\u2019t be loaded (Windows error -1: LoadLibraryExW failed, but system did not report "
            "the error)");
  EXPECT_EQ(system.system_probes, 0);
  EXPECT_FALSE(runtime.missing());
}

TEST(LoadSignedTest, ThisPlatformRefusesAFoundLibraryAsUnsigned) {
  // Beside the test program itself: this platform has no trust provider for shared objects.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  ASSERT_FALSE(ec);
  const std::filesystem::path beside = exe.parent_path() / "NvTestOnly.dll";
  std::ofstream(beside) << "MZ";
  ov_vendor::testing::RecordedLog log(ov_base::LogLevel::Info);
  RuntimeState runtime;
  auto refused = load_signed(linux_system(), runtime, "NvTestOnly.dll", "x");
  // Removed before the assertions, because a failing `ASSERT_` returns from the test at once and
  // would leave the file beside the program.
  std::filesystem::remove(beside);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "NvTestOnly.dll is not signed by its publisher");
  EXPECT_THAT(log.lines(), ElementsAre("vendor: " + beside.string() +
                                       " is not signed or its signature isn't trusted (0x800b0001)"));
  // Goes through the overload that takes neither a system nor a runtime state.
  EXPECT_EQ(load_signed("NvAbsent.dll", "x").error(), "NvAbsent.dll not found");
}

}  // namespace
}  // namespace ov_vendor::dll

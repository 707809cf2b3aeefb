#include "ov_gpu/internal/shader.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_gpu/internal/stage_file.hpp"

#include <fmt/format.h>
#include <fcntl.h>
#include <shaderc/shaderc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <spirv-tools/libspirv.hpp>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_gpu::internal {
namespace {

// FNV-1a over the stage, the entry and the text.
std::uint64_t stage_hash(std::string_view glsl, ShaderStage stage, std::string_view entry) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  auto add = [&](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001B3u;
  };
  add(static_cast<unsigned char>(stage));
  for (const char c : entry) add(static_cast<unsigned char>(c));
  add(0);  // the entry's end: "ab" + "c" is not "a" + "bc"
  for (const char c : glsl) add(static_cast<unsigned char>(c));
  return hash;
}

// The SPIR-V of every stage compiled in this process, by hash of stage, entry and text. Compiling depends on
// nothing else, so devices share it: a renderer made again (after a lost device, or each test's own) compiles
// no stage twice. Never destroyed: a device may still compile on another thread while the process ends.
struct CompiledStages {
  std::mutex mutex;
  std::map<std::uint64_t, std::vector<std::uint32_t>> by_hash;
};

CompiledStages& compiled_stages() {
  static CompiledStages& stages = *new CompiledStages;
  return stages;
}

constexpr std::string_view kTarget = "ov_gpu::internal::shader";

// The folder of compiled stages shared by the processes of one run, named by OV_SHADER_CACHE (the test
// script gives its build folder's); none when unset or refused (`own_stage_folder`). The files are only ever
// a faster way to the same words: one that cannot be read, holds another text or no valid module is compiled
// again and rewritten.
const std::optional<std::filesystem::path>& stage_folder() {
  static const auto& folder = *new std::optional<std::filesystem::path>([]() -> std::optional<std::filesystem::path> {
    const char* named = std::getenv("OV_SHADER_CACHE");
    if (named == nullptr || *named == '\0') return std::nullopt;
    return own_stage_folder(named);
  }());
  return folder;
}

// Whether `spirv` is a module the validator passes for the Vulkan the stages are compiled for; else the
// first line of its first complaint. A kept file is written by whoever can write the folder, and the driver
// trusts the words it is given.
std::optional<std::string> module_fault(std::span<const std::uint32_t> spirv) {
  spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
  std::string fault;
  tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
    if (fault.empty() && message != nullptr) {
      const std::string_view text(message);
      fault = text.substr(0, text.find('\n'));
    }
  });
  if (tools.Validate(spirv.data(), spirv.size())) return std::nullopt;
  return fault.empty() ? std::string("invalid module") : fault;
}

constexpr std::uintmax_t kLargestStageFile = 64u << 20;

// A kept stage is read only when it is a plain file of this user's that neither group nor others can write:
// the folder's own check is made once, and a stage planted before it was made safe (or one another user could
// still rewrite) must not reach the driver. The file is opened without following a link and without blocking
// on a FIFO, and looked at through the descriptor it is read from.
std::optional<std::vector<std::uint8_t>> read_own_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } const closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    if (status.st_mode != 0) {
      ov_base::log(ov_base::LogLevel::Warn, kTarget,
                   "shader cache: {} is not a file of this user's that only they can write (owner {}, mode {:o}); "
                   "compiling the stage again",
                   file.string(), status.st_uid, status.st_mode & 07777);
    }
    return std::nullopt;
  }
  if (static_cast<std::uintmax_t>(status.st_size) > kLargestStageFile) return std::nullopt;
  // One read of the whole file: a byte-wise stream read was a tenth of a picture test's set-up.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t read = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return std::nullopt;
    got += static_cast<std::size_t>(read);
  }
  return bytes;
}

std::optional<std::vector<std::uint32_t>> read_kept_stage(const std::filesystem::path& file, std::string_view source) {
  const auto bytes = read_own_file(file);
  if (!bytes) return std::nullopt;
  return read_stage_file(*bytes, source);
}

// Written beside its place under a name of this process and call, then renamed over it, so a reader sees a
// whole file or none.
void keep_stage(const std::filesystem::path& file, std::string_view source, std::span<const std::uint32_t> spirv) {
  static std::atomic<std::uint64_t> writes{0};
  std::error_code made;
  std::filesystem::create_directories(file.parent_path(), made);
  const std::vector<std::uint8_t> bytes = stage_file_bytes(source, spirv);
  std::filesystem::path temporary = file;
  temporary += fmt::format(".{}.{}", getpid(), writes.fetch_add(1));
  {
    // Never group- or other-writable, whatever the umask: the reader refuses such a file.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::size_t put = 0;
    while (put < bytes.size()) {
      const ssize_t wrote = ::write(fd, bytes.data() + put, bytes.size() - put);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      put += static_cast<std::size_t>(wrote);
    }
    const bool whole = put == bytes.size() && ::fchmod(fd, 0644) == 0;
    ::close(fd);
    if (!whole) {
      std::error_code error;
      std::filesystem::remove(temporary, error);
      return;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  if (error) std::filesystem::remove(temporary, error);
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<std::filesystem::path> own_stage_folder(const std::filesystem::path& folder) {
  std::error_code error;
  // Made for the user alone when missing; its parents as the user's umask says.
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), error);
  ::mkdir(folder.c_str(), 0700);
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    ov_base::log(ov_base::LogLevel::Warn, kTarget, "shader cache: {} cannot be used ({}); compiling without it",
                 folder.string(), std::error_code(errno, std::generic_category()).message());
    return std::nullopt;
  }
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ov_base::log(ov_base::LogLevel::Warn, kTarget,
                 "shader cache: {} is not a folder of this user's that only they can write (owner {}, mode {:o}); "
                 "compiling without it",
                 folder.string(), status.st_uid, status.st_mode & 07777);
    return std::nullopt;
  }
  return folder;
}

std::string uniform_blocks_as_storage(std::string_view glsl) {
  constexpr std::string_view kUniform = "uniform";
  std::string out;
  out.reserve(glsl.size() + 256);
  std::size_t i = 0;
  while (i < glsl.size()) {
    // Comments are copied as they are.
    if (glsl.substr(i, 2) == "//" || glsl.substr(i, 2) == "/*") {
      const bool line = glsl[i + 1] == '/';
      const std::size_t close = glsl.find(line ? "\n" : "*/", i + 2);
      const std::size_t end = close == std::string_view::npos ? glsl.size() : close + (line ? 0 : 2);
      out.append(glsl.substr(i, end - i));
      i = end;
      continue;
    }
    const std::size_t end = i + kUniform.size();
    if (glsl.substr(i, kUniform.size()) != kUniform || (i > 0 && is_name_char(glsl[i - 1])) || end >= glsl.size() ||
        !is_space(glsl[end])) {
      out.push_back(glsl[i++]);
      continue;
    }
    // A block: the word, its name, then its opening brace.
    std::size_t at = end;
    while (at < glsl.size() && is_space(glsl[at])) ++at;
    const std::size_t name = at;
    while (at < glsl.size() && is_name_char(glsl[at])) ++at;
    while (at < glsl.size() && is_space(glsl[at])) ++at;
    if (at == name || at == glsl.size() || glsl[at] != '{') {
      out.push_back(glsl[i++]);
      continue;
    }
    // Its layout qualifiers, already copied, if they come right before it.
    std::size_t before = out.size();
    while (before > 0 && is_space(out[before - 1])) --before;
    std::size_t open = std::string::npos;
    if (before > 0 && out[before - 1] == ')') {
      const std::size_t paren = out.rfind('(', before - 1);
      std::size_t word = paren;
      while (word != std::string::npos && word > 0 && is_space(out[word - 1])) --word;
      if (paren != std::string::npos && word >= 6 && std::string_view(out).substr(word - 6, 6) == "layout") {
        open = paren;
      }
    }
    if (open == std::string::npos) {
      out.append("layout(std140) ");
    } else {
      const std::string_view qualifiers = std::string_view(out).substr(open + 1, before - 1 - (open + 1));
      if (qualifiers.find("std140") == std::string_view::npos && qualifiers.find("std430") == std::string_view::npos) {
        out.insert(open + 1, "std140, ");
      }
    }
    out.append("readonly buffer");
    i = end;
  }
  return out;
}

std::expected<std::vector<std::uint32_t>, std::string> compile_stage_kept(
    std::string_view glsl, ShaderStage stage, std::string_view entry,
    const std::optional<std::filesystem::path>& folder) {
  shaderc_shader_kind kind = shaderc_vertex_shader;
  std::string_view macro = "OV_VERTEX";
  switch (stage) {
    case ShaderStage::Vertex: break;
    case ShaderStage::Fragment:
      kind = shaderc_fragment_shader;
      macro = "OV_FRAGMENT";
      break;
    case ShaderStage::Compute:
      kind = shaderc_compute_shader;
      macro = "OV_COMPUTE";
      break;
    default: ov_base::fatal("ov_gpu: a shader stage must be one stage");
  }
  // "#line 1" keeps the compiler's line numbers those of the module's own text.
  const std::string entry_line = entry.empty() ? std::string() : fmt::format("#define OV_ENTRY_{} 1\n", entry);
  const std::string source = fmt::format("#version 460\n#define {} 1\n{}#line 1\n{}", macro, entry_line, glsl);
  std::optional<std::filesystem::path> kept;
  if (folder) {
    kept = *folder / fmt::format("{:016x}.spv", stage_hash(glsl, stage, entry));
    if (auto spirv = read_kept_stage(*kept, source)) {
      const std::optional<std::string> fault = module_fault(*spirv);
      if (!fault) return std::move(*spirv);
      ov_base::log(ov_base::LogLevel::Warn, kTarget,
                   "shader cache: {} holds no valid module ({}); compiling the stage again", kept->string(), *fault);
    }
  }
  std::unique_ptr<shaderc_compiler, void (*)(shaderc_compiler_t)> compiler(shaderc_compiler_initialize(),
                                                                           shaderc_compiler_release);
  std::unique_ptr<shaderc_compile_options, void (*)(shaderc_compile_options_t)> options(
      shaderc_compile_options_initialize(), shaderc_compile_options_release);
  shaderc_compile_options_set_target_env(options.get(), shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
  std::unique_ptr<shaderc_compilation_result, void (*)(shaderc_compilation_result_t)> result(
      shaderc_compile_into_spv(compiler.get(), source.data(), source.size(), kind, "shader", "main", options.get()),
      shaderc_result_release);
  if (shaderc_result_get_compilation_status(result.get()) != shaderc_compilation_status_success) {
    return std::unexpected(std::string(shaderc_result_get_error_message(result.get())));
  }
  const auto* words = reinterpret_cast<const std::uint32_t*>(shaderc_result_get_bytes(result.get()));
  std::vector<std::uint32_t> spirv(words, words + shaderc_result_get_length(result.get()) / 4);
  if (kept) keep_stage(*kept, source, spirv);
  return spirv;
}

std::expected<std::vector<std::uint32_t>, std::string> compile_stage(std::string_view glsl, ShaderStage stage,
                                                                     std::string_view entry) {
  const std::uint64_t hash = stage_hash(glsl, stage, entry);
  CompiledStages& stages = compiled_stages();
  {
    std::lock_guard lock(stages.mutex);
    if (auto it = stages.by_hash.find(hash); it != stages.by_hash.end()) return it->second;
  }
  auto spirv = compile_stage_kept(glsl, stage, entry, stage_folder());
  if (!spirv) return spirv;
  std::lock_guard lock(stages.mutex);
  return stages.by_hash.emplace(hash, std::move(*spirv)).first->second;
}

}  // namespace ov_gpu::internal

/*
 * Runs one test of the current program again in a child process with changed environment
 * variables, and collects what it prints through a pipe. `digest_line` writes a result as a line
 * of text, and `digest_lines` picks such lines out of the child's output, skipping whatever else
 * was printed.
 */
#include "ov_base/testing/without_fma.hpp"

#include <fmt/format.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace ov_base::testing {

std::string digest_line(std::string_view name, std::uint64_t value) {
  return fmt::format("digest {} {:016x}\n", name, value);
}

std::vector<std::string> digest_lines(std::string_view output) {
  std::vector<std::string> lines;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    // On a last line without a line end, `end` is `npos` and `substr` takes all that is left.
    const std::string_view line = output.substr(0, end);
    if (line.starts_with("digest ")) lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return lines;
}

std::expected<std::string, std::string> run_test_without_fma(std::string_view test) {
  // The child's environment: ours, with any GLIBC_TUNABLES replaced, and without GoogleTest's sharding (the
  // child of a sharded run would skip the one test it is asked for when that test falls in another shard).
  const std::string tunables = fmt::format("GLIBC_TUNABLES={}", kNoFmaTunables);
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) == 0 || std::strncmp(*e, "GTEST_TOTAL_SHARDS=", 19) == 0 ||
        std::strncmp(*e, "GTEST_SHARD_INDEX=", 18) == 0) {
      continue;
    }
    env.push_back(*e);
  }
  // `env` holds bare pointers, so `tunables` must stay alive until the spawn.
  env.push_back(const_cast<char*>(tunables.c_str()));
  env.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filter = fmt::format("--gtest_filter={}", test);
  char* argv[] = {program.data(), filter.data(), nullptr};

  int fds[2];
  if (pipe(fds) != 0) return std::unexpected(fmt::format("pipe: {}", std::strerror(errno)));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to close its write end, or the read loop below would never see the end of the
  // output.
  close(fds[1]);
  // `posix_spawn` returns its error number, so the text comes from `spawned` and not from `errno`.
  if (spawned != 0) {
    close(fds[0]);
    return std::unexpected(fmt::format("cannot start {}: {}", program, std::strerror(spawned)));
  }
  std::string output;
  char buffer[4096];
  // The pipe is emptied before the wait, since a child blocked on a full pipe would never exit.
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The status printed is the raw wait status: an exit code of 1 shows as 256.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::unexpected(fmt::format("{} {} failed (status {}):\n{}", program, filter, status, output));
  }
  return output;
}

}  // namespace ov_base::testing

/*
 * Checks where a long thread name is cut, and that a named thread reports its full name while the
 * system holds the cut one.
 */
#include "ov_base/thread_name.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <thread>

namespace ov_base {
namespace {

TEST(ThreadName, CutsToFifteenBytesAtACharacterBoundary) {
  EXPECT_EQ(system_thread_name("ov-storage"), "ov-storage");
  // This name is exactly 15 bytes long, so it passes whole.
  EXPECT_EQ(system_thread_name("ov world passes"), "ov world passes");
  EXPECT_EQ(system_thread_name("ov-audio-devices"), "ov-audio-device");
  // "é" takes two bytes at positions 14 and 15: the cut moves before it.
  EXPECT_EQ(system_thread_name("abcdefghijklmn\xC3\xA9"), "abcdefghijklmn");
}

TEST(ThreadName, KeepsTheFullNameForLogsAndTheCutNameForTheSystem) {
  std::string full, system;
  // The naming runs on a worker, so the thread running the tests keeps its own name.
  std::thread worker([&] {
    set_current_thread_name("ov-audio-devices");
    full = current_thread_name();
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    system = buffer;
  });
  worker.join();
  EXPECT_EQ(full, "ov-audio-devices");
  EXPECT_EQ(system, "ov-audio-device");
}

}  // namespace
}  // namespace ov_base

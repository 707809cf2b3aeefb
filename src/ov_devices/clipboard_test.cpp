#include "ov_devices/clipboard.hpp"

#include "ov_devices/testing/sdl_window.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <stdexcept>

namespace ov_platform::clipboard {
namespace {

std::expected<void, std::error_code> throwing_starter(std::string, std::move_only_function<void()>) {
  throw std::runtime_error("out of memory");
}

// A worker that only counts the requests it handles.
struct CountingWorker {
  std::shared_ptr<std::atomic<int>> handled = std::make_shared<std::atomic<int>>(0);
  WorkerLoop loop() {
    return [handled = handled](WorkerEnds ends) {
      while (ends.requests.recv()) ++*handled;
    };
  }
};

TEST(SetText, AnswersFalseWhenNoWorkerCouldStartAndLogsWithoutTheText) {
  testing::CapturingLogger log;
  SharedClipboard shared(refuse_thread, [](WorkerEnds) {});
  EXPECT_FALSE(shared.set_text("join link"));
  EXPECT_FALSE(shared.set_text("join link"));  // each request tries to start again
  EXPECT_EQ(log.records(), (std::vector<std::string>(2, "WARN ov_platform::clipboard: clipboard: Resource temporarily unavailable")));
}

TEST(SetText, AnswersTrueWhenHandedToAWorkerAndReusesIt) {
  CountingWorker worker;
  SharedClipboard shared(start_thread, worker.loop());
  EXPECT_TRUE(shared.set_text("a"));
  EXPECT_TRUE(shared.set_text("b"));
  EXPECT_TRUE(testing::eventually([&] { return *worker.handled == 2; }));
}

TEST(SetText, AFailureWhileHoldingTheLockPoisonsIt) {
  SharedClipboard shared(throwing_starter, [](WorkerEnds) {});
  EXPECT_THROW(shared.set_text("a"), std::runtime_error);
  EXPECT_FALSE(shared.set_text("a"));
}

TEST(Clipboard, DroppingAStartedHandleEndsItsWorker) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  {
    Clipboard clip(start_thread, [ended](WorkerEnds ends) {
      while (ends.requests.recv()) {
      }
      *ended = true;
    });
    clip.request_paste();
  }
  EXPECT_TRUE(testing::eventually([&] { return ended->load(); }));
}

// The X11 worker against other programs on the test display.
class X11ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::SdlWindow::display_available()) GTEST_SKIP() << "needs an X display (scripts/with-display)";
  }
  std::optional<std::string> paste(Clipboard& clip) {
    clip.request_paste();
    std::optional<std::string> answer;
    testing::eventually([&] { return (answer = clip.poll_paste()).has_value(); });
    return answer;
  }
};

TEST_F(X11ClipboardTest, ACopiedTextCanBePastedInAnotherProgram) {
  Clipboard clip;
  const std::string text = "copied \xF0\x9F\x97\xA1 sword";  // a character outside the BMP
  ASSERT_TRUE(clip.set(text));
  std::string out;
  ASSERT_TRUE(testing::eventually([&] {
    out = testing::run_command("xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null");
    return out == text;
  })) << out;
  EXPECT_EQ(paste(clip), text);  // the worker answers its own text too
}

TEST_F(X11ClipboardTest, AnotherProgramsTextIsPastedUpToAZero) {
  Clipboard clip;
  testing::run_command("printf 'from xclip\\000tail' | xclip -i -selection clipboard -t UTF8_STRING >/dev/null 2>&1");
  // xclip returns once its background copy is forked, before that copy owns the selection, and a paste
  // asked of no owner gets no answer: wait until xclip serves its text.
  const std::string served("from xclip\0tail", 15);
  ASSERT_TRUE(testing::eventually([&] {
    return testing::run_command("xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null") == served;
  }));
  EXPECT_EQ(paste(clip), "from xclip");
}

}  // namespace
}  // namespace ov_platform::clipboard

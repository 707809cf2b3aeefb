// Any filter text parses: the directives come out longest module first with at most one per module, a text
// with no directive admits errors only, the maximum level covers every directive, and a text filter that
// compiled answers for any message.
#include "ov_app/shell/logger.hpp"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ov_app::logger::LogFilter filter = ov_app::logger::parse_filter(text);

  const auto& directives = filter.directives();
  if (directives.empty()) std::abort();
  std::set<std::string_view> modules;
  for (std::size_t i = 0; i < directives.size(); ++i) {
    if (!modules.insert(directives[i].module).second) std::abort();
    if (i > 0 && directives[i - 1].module.size() < directives[i].module.size()) std::abort();
    if (static_cast<int>(directives[i].level) > static_cast<int>(filter.max_level())) std::abort();
  }

  // The text itself, and its halves, as targets and as a message.
  const std::string_view half = text.substr(0, text.size() / 2);
  for (const std::string_view target : {text, half, std::string_view("ov_app::game")}) {
    for (const auto level : {ov_base::LogLevel::Error, ov_base::LogLevel::Info, ov_base::LogLevel::Trace}) {
      (void)filter.enabled(level, target);
    }
  }
  (void)filter.admits(text);
  (void)filter.admits(half);
  if (!filter.text_filter() && !filter.admits(text)) std::abort();
  return 0;
}

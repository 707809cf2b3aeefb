// Reading a crash file never fails loudly: any bytes give a report or nothing, a report always has a message,
// and scrubbing a report's texts keeps them valid UTF-8.
#include "ov_base/utf8.hpp"
#include "ov_platform/crash.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto report = ov_platform::crash::parse_report(bytes);
  if (report) {
    if (report->message.empty()) std::abort();
    if (!ov_base::is_valid_utf8(report->message) || !ov_base::is_valid_utf8(report->backtrace)) std::abort();
    // The report's own first line serves as a private string, as user names and folders do.
    const std::vector<std::string> private_strings = {report->version, report->location, "/home/kestrel", "Kestrel"};
    const std::string scrubbed = ov_platform::crash::scrub(report->message, private_strings);
    if (!ov_base::is_valid_utf8(scrubbed)) std::abort();
  }
  return 0;
}

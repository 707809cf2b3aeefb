// Any bytes read as the kept rules file without failing, within the limit of worlds and with ids the file can
// hold; the text written for what was read reads back to the same rules without a fault, and writing that is
// final.
#include "ov_app/account/kept_rules.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace account = ov_app::account;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const account::KeptRulesRead read = account::parse_kept_rules(bytes);
  if (read.rules.size() > account::kMostKeptRules) std::abort();
  for (const auto& [key, rules] : read.rules) {
    if (!account::keepable_id(key.first) || !account::keepable_id(key.second)) std::abort();
  }
  const std::string text = account::kept_rules_text(read.rules);
  const account::KeptRulesRead again = account::parse_kept_rules(text);
  if (!again.faults.empty() || again.rules != read.rules) std::abort();
  if (account::kept_rules_text(again.rules) != text) std::abort();
  return 0;
}

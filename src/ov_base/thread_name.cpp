#include "ov_base/thread_name.hpp"

#include <pthread.h>

#include <cstdint>

namespace ov_base {
namespace {

std::string& name_slot() {
  thread_local std::string name;
  return name;
}

}  // namespace

std::string_view system_thread_name(std::string_view name) {
  if (name.size() <= kMaxSystemThreadNameBytes) return name;
  std::size_t cut = kMaxSystemThreadNameBytes;
  // Move back over continuation bytes so that the cut falls before a character, not inside it.
  while (cut > 0 && (static_cast<std::uint8_t>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

void set_current_thread_name(std::string_view name) {
  name_slot() = std::string(name);
  const std::string system_name(system_thread_name(name));
  pthread_setname_np(pthread_self(), system_name.c_str());
}

const std::string& current_thread_name() { return name_slot(); }

}  // namespace ov_base

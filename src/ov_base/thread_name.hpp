// This file defines thread naming. Linux keeps at most 15 bytes of a thread's name, so the name given to the
// system is cut to 15 bytes (never inside a UTF-8 character) while the full name stays available for logs.
#pragma once

#include <string>
#include <string_view>

namespace ov_base {

// The longest name, in bytes, that the system keeps for a thread.
inline constexpr std::size_t kMaxSystemThreadNameBytes = 15;

// The name as the system will hold it: at most 15 bytes, cut at a character boundary.
std::string_view system_thread_name(std::string_view name);

// Names the calling thread: the system gets the cut name, `current_thread_name` the full one.
void set_current_thread_name(std::string_view name);

// The full name given to the calling thread, or empty when it was never named.
const std::string& current_thread_name();

}  // namespace ov_base

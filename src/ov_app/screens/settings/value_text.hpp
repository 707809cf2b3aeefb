// This file defines how the settings pages write a value text: formatted into the page's one reused scratch
// buffer, so that a steady frame allocates nothing once the buffer has grown.
#pragma once

#include "ov_app/ui/kit.hpp"

#include <fmt/format.h>

#include <iterator>
#include <string_view>
#include <utility>

namespace ov_app::ui::screens::settings::value_text {

template <class... Args>
std::string_view format(kit::PageContext& ctx, fmt::format_string<Args...> f, Args&&... args) {
  ctx.scratch->clear();
  fmt::format_to(std::back_inserter(*ctx.scratch), f, std::forward<Args>(args)...);
  return *ctx.scratch;
}

// "75 %": the value × 100 with no decimals.
inline std::string_view percent(kit::PageContext& ctx, double v) { return format(ctx, "{:.0f} %", v * 100.0); }
// "1.00×".
inline std::string_view ratio(kit::PageContext& ctx, double v) { return format(ctx, "{:.2f}\xC3\x97", v); }

}  // namespace ov_app::ui::screens::settings::value_text

// A private helper of the network decoders: stores a decoded field or returns the first error, so a record's
// reader reads as its list of fields.
#pragma once

#include <expected>
#include <utility>

// Evaluates `read` (a Decoded<T>); on success assigns its value to `target`, else returns its error.
#define OV_NET_TRY(target, read)                              \
  do {                                                        \
    auto ov_net_value_ = (read);                              \
    if (!ov_net_value_) return std::unexpected(ov_net_value_.error()); \
    target = std::move(*ov_net_value_);                       \
  } while (false)

/*
 * Maps each decode error to a string literal, so the returned view stays valid for the whole
 * program.
 */
#include "ov_net/codec/decode_error.hpp"

namespace ov_net::codec {

std::string_view name(DecodeError error) {
  switch (error) {
    case DecodeError::Truncated: return "Truncated";
    case DecodeError::BadVarint: return "BadVarint";
    case DecodeError::TooLong: return "TooLong";
    case DecodeError::BadTag: return "BadTag";
    case DecodeError::BadValue: return "BadValue";
    case DecodeError::BadUtf8: return "BadUtf8";
    case DecodeError::Trailing: return "Trailing";
    case DecodeError::WrongLane: return "WrongLane";
    case DecodeError::FrameTooLong: return "FrameTooLong";
  }
  // Reached only by a value cast from outside the listed codes, such as 9.
  return "DecodeError";
}

}  // namespace ov_net::codec

#include "ov_vendor/upscaler.hpp"

#include "ov_base/fatal.hpp"

namespace ov_vendor {

const char* kind_name(VendorKind kind) {
  switch (kind) {
    case VendorKind::Dlss4: return "Dlss4";
    case VendorKind::Dlss45: return "Dlss45";
    case VendorKind::Xess: return "Xess";
  }
  ov_base::fatal("vendor kind {}", static_cast<int>(kind));
}

}  // namespace ov_vendor

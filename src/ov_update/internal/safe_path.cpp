#include "ov_update/internal/safe_path.hpp"

#include "ov_base/utf8.hpp"

#include <array>
#include <clocale>
#include <cwctype>
#include <locale.h>

namespace ov_update::internal {
namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ascii_no_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

bool ends_with_ascii_no_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equals_ascii_no_case(text.substr(text.size() - suffix.size()), suffix);
}

// Windows opens these names as devices whatever their extension: "aux.txt" is the AUX device.
bool names_device(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  stem = ov_base::trim_end(stem);
  if (stem.empty()) return false;
  std::string upper(stem);
  for (char& c : upper) c = ascii_upper(c);
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices) {
    if (upper == device) return true;
  }
  if (upper.size() < 4) return false;
  const std::string_view head = std::string_view(upper).substr(0, 3);
  if (head != "COM" && head != "LPT") return false;
  const std::string_view tail = std::string_view(upper).substr(3);
  if (tail.size() == 1) return tail[0] >= '0' && tail[0] <= '9';
  // The superscript digits one, two and three also name ports.
  return tail == "\u00B9" || tail == "\u00B2" || tail == "\u00B3";
}

bool is_safe_component(std::string_view component) {
  if (component.empty()) return false;
  if (component.back() == '.' || component.back() == ' ') return false;
  // The updater keeps partial downloads under this suffix.
  if (ends_with_ascii_no_case(component, ".part")) return false;
  return !names_device(component);
}

}  // namespace

bool is_safe_path(std::string_view path) {
  for (std::string_view rest = path; !rest.empty();) {
    const auto decoded = ov_base::decode_utf8_char(rest);
    if (!decoded) return false;  // the JSON reader only hands over valid UTF-8
    const char32_t c = decoded->code_point;
    if (c == ':' || c == '\\' || is_control(c)) return false;
    rest.remove_prefix(decoded->length);
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view component = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (!is_safe_component(component)) return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // The version folder's own names: the stored manifest and the executable (both spellings of its name).
  for (std::string_view own : {"manifest.json", "ombrevel.exe", "ombrevel"}) {
    if (equals_ascii_no_case(path, own)) return false;
  }
  return true;
}

std::string unicode_lower(std::string_view path) {
  // glibc's C.UTF-8 locale carries the Unicode simple case mappings; the full mapping differs from them for
  // one upper-case letter only, the dotted capital I, which lowers to "i" and a combining dot.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string lower;
  lower.reserve(path.size());
  for (std::string_view rest = path; !rest.empty();) {
    const auto decoded = ov_base::decode_utf8_char(rest);
    if (!decoded) {
      lower.push_back(rest.front());
      rest.remove_prefix(1);
      continue;
    }
    const char32_t c = decoded->code_point;
    if (c == 0x130) {
      lower += "i\u0307";
    } else if (c < 0x80) {
      lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
    } else {
      const wint_t mapped = utf8 != nullptr ? towlower_l(static_cast<wint_t>(c), utf8) : static_cast<wint_t>(c);
      ov_base::append_utf8(lower, static_cast<char32_t>(mapped));
    }
    rest.remove_prefix(decoded->length);
  }
  return lower;
}

}  // namespace ov_update::internal

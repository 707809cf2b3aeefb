// This file defines the path rules of the manifest reader: what a file path of a release may be so that it
// stays inside its version folder on every file system the game is installed to.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace ov_update::internal {

// True when `path` passes the rules that concern it alone: no ":", "\" or control characters; no empty
// component; no component ending in "." or " " or (ASCII case-blind) ".part"; no device name as a
// component's stem; not one of the version folder's own names as a whole path.
bool is_safe_path(std::string_view path);

// The path under the full Unicode lower-case mapping, for the case-blind repeat test. `path` is valid UTF-8.
std::string unicode_lower(std::string_view path);

// The case-blind repeat test over a manifest's paths, in the order tested.
class PathSet {
 public:
  // Adds the lower-cased path; false when an earlier path had the same lower-cased form.
  bool insert(std::string_view path) { return seen_.insert(unicode_lower(path)).second; }

 private:
  std::unordered_set<std::string> seen_;
};

}  // namespace ov_update::internal

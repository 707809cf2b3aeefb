// The glTF document reader refuses or accepts any text without reading past it or stopping, every refusal
// carries a reason and a position inside the text, and an accepted text is one value and white space. Run it
// with gltf_document_fuzz.dict (the schema's keys and the JSON punctuation) so that the fuzzer reaches the
// records instead of the tokenizer.
#include "ov_assets/glb/document.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto document = ov_assets::glb::read_document(text);
  if (!document) {
    const auto& error = document.error();
    if (error.reason.empty() || error.line == 0 || error.line > size + 1 || error.column > size) std::abort();
  } else if (text.find('\0') != std::string_view::npos) {
    std::abort();  // a NUL can stand nowhere in an accepted text: not in a string, not after the value
  }
  return 0;
}

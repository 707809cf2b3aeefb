/*
 * These tests feed `read_document` short JSON texts and compare what comes back: the filled record
 * for texts it must accept, the reason or the full error text for those it must refuse. Success
 * tests go through `read_ok`, which reports a failed read and still hands back a record. Tables
 * that check only the reason go through `error_of` and `expect_reasons`, while tests of positions
 * call `read_document` directly, because line and column appear only in `DocumentError::text()`.
 * The tests share no state, so they may run in any order. Reasons are compared letter for letter,
 * so rewording one in the reader means changing the tables here.
 */
#include "ov_assets/glb/document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ov_assets::glb {
namespace {

// A failed read is reported with EXPECT, not ASSERT, because ASSERT returns without a value and so
// works only in void functions. The caller then goes on with an empty `Document`, so callers check
// a list's size with ASSERT or use `at()` before they look at its elements.
Document read_ok(std::string_view text) {
  auto document = read_document(text);
  EXPECT_TRUE(document.has_value()) << text << ": " << (document ? "" : document.error().text());
  return document ? *std::move(document) : Document{};
}

// A text that is read without error gives "(read)", which no table expects as a reason. An
// unexpected success thus shows up as an ordinary mismatch and `error()` is never called on a
// result that holds a document.
std::string error_of(std::string_view text) {
  const auto document = read_document(text);
  return document ? std::string("(read)") : document.error().reason;
}

// The members are views that own nothing; the table below fills them from string literals, which
// live as long as the program. A text built at run time would have to outlive the table.
struct ErrorCase {
  std::string_view name;
  std::string_view text;
  std::string_view reason;
};

// EXPECT lets the loop go on after a mismatch, so one run lists each failing case by its name.
void expect_reasons(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) EXPECT_EQ(error_of(c.text), c.reason) << c.name;
}

// An absent list and an empty one look the same in the record; only the optional `scene` can tell
// that its key was not there.
TEST(ReadDocument, EmptyObjectGivesEmptyDocument) {
  const Document d = read_ok("{}");
  EXPECT_FALSE(d.scene.has_value());
  EXPECT_TRUE(d.scenes.empty() && d.nodes.empty() && d.meshes.empty() && d.accessors.empty());
  EXPECT_TRUE(d.buffer_views.empty() && d.materials.empty() && d.textures.empty() && d.images.empty());
  EXPECT_TRUE(d.skins.empty());
}

TEST(ReadDocument, RefusesWrongTokensMissingKeysAndOutOfRangeValues) {
  // Integers are judged by their spelling, not their value: 3.0 and 1e2 are whole numbers but are
  // refused. 4294967296 is 2^32, one more than a 32-bit field can hold, and gets the range reason
  // because its spelling is fine. Missing keys are reported by the record's field name, so an
  // absent "type" gives `kind`; when several are missing, the first in the record's order is
  // named, here `component_type` before `count`. The reasons about tokens and ranges end in a
  // space, which is part of the compared text.
  expect_reasons({
      {"rotation of three", R"({"nodes":[{"rotation":[0,0,0]}]})", "Unexpected token ] expected floating point "},
      {"rotation of five", R"({"nodes":[{"rotation":[0,0,0,1,0]}]})", "Unexpected token 0 expected ] "},
      {"count with a fraction", R"({"accessors":[{"componentType":5126,"count":3.0,"type":"VEC3"}]})",
       "Unexpected token 3.0 expected unsigned integer "},
      {"negative count", R"({"accessors":[{"componentType":5126,"count":-1,"type":"VEC3"}]})",
       "Unexpected token -1 expected unsigned integer "},
      {"count with an exponent", R"({"accessors":[{"componentType":5126,"count":1e2,"type":"VEC3"}]})",
       "Unexpected token 1e2 expected unsigned integer "},
      {"accessor without type", R"({"accessors":[{"componentType":5126,"count":3}]})", "Key not found kind"},
      {"accessor without component type and count", R"({"accessors":[{"type":"VEC3"}]})",
       "Key not found component_type"},
      {"accessor without count", R"({"accessors":[{"type":"VEC3","componentType":5126}]})", "Key not found count"},
      {"buffer view without length", R"({"bufferViews":[{"buffer":0}]})", "Key not found byte_length"},
      {"mode past u32", R"({"meshes":[{"primitives":[{"mode":4294967296}]}]})", "Value out of range 4294967296 "},
      {"component type past u32", R"({"accessors":[{"componentType":4294967296,"count":1,"type":"VEC3"}]})",
       "Value out of range 4294967296 "},
      {"basisu without source", R"({"textures":[{"extensions":{"KHR_texture_basisu":{}}}]})",
       "Key not found source"},
      {"normal texture with only a set number", R"({"materials":[{"normalTexture":{"texCoord":1}}]})",
       "Key not found index"},
      {"double sided null", R"({"materials":[{"doubleSided":null}]})", "Unexpected token null expected boolean "},
      {"normalized as a number", R"({"accessors":[{"normalized":1}]})", "Unexpected token 1 expected boolean "},
      {"null list", R"({"nodes":null})", "Unexpected token null expected [ "},
      {"node as an array", R"({"nodes":[[]]})", "Unexpected token [ expected { "},
      {"name as a number", R"({"nodes":[{"name":5}]})", "Unexpected token 5 expected string "},
      {"type null", R"({"accessors":[{"type":null}]})", "Unexpected token null expected string "},
      {"child index as text", R"({"nodes":[{"children":["1"]}]})", "Unexpected token \"1\" expected unsigned integer "},
      {"top level array", "[]", "Unexpected token [ expected { "},
      {"translation as an object", R"({"nodes":[{"translation":{}}]})", "Unexpected token { expected [ "},
      {"scale holding text", R"({"nodes":[{"scale":[1,"2",3]}]})", "Unexpected token \"2\" expected floating point "},
      {"attribute index negative", R"({"meshes":[{"primitives":[{"attributes":{"POSITION":-2}}]}]})",
       "Unexpected token -2 expected unsigned integer "},
  });
}

// In the second line of the text, two spaces, the quoted key, the colon and a space fill columns 1
// to 11, so -1 stands at 12 and 13 and the error gives 13, its last character. The blank before
// the comma in the expected text is the one that ends the reason.
TEST(ReadDocument, ErrorTextGivesLineAndColumnOfTheLastCharacterRead) {
  const auto document = read_document("{\n  \"scene\": -1\n}");
  ASSERT_FALSE(document.has_value());
  EXPECT_EQ(document.error().text(), "Json Deserialize error: Unexpected token -1 expected unsigned integer , "
                                     "line:2 col:13");
  // A missing key is known only once its object closes, so the position is that of the inner
  // closing brace, column 18, not of the opening one at 17.
  const auto missing = read_document(R"({"bufferViews":[{}]})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text(), "Json Deserialize error: Key not found byte_length, line:1 col:18");
}

// The column belongs to the last character read, which is not always where the named token starts.
// A string is reported at its closing quote: "nodes" after `"scene":1 ` fills columns 12 to 18 and
// gives 18. For the comma after a full rotation, the token named is the comma at 31, but the
// column is 32, that of the bracket behind it. Running out of text adds no column: the empty text
// gives 0 and a text of ten characters gives 10.
TEST(ReadDocument, AMissingColonOrCommaIsAnUnexpectedTokenWhereItStands) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view name;
    std::string_view text;
    std::string_view error;
  } cases[] = {
      {"no colon before a number", "{\"asset\":{\"version\":\"2.0\"},\n\"scene\" 0}",
       "Json Deserialize error: Unexpected token 0 expected : , line:2 col:9"},
      {"no colon before a list", R"({"nodes" [{}]})",
       "Json Deserialize error: Unexpected token [ expected : , line:1 col:10"},
      {"no colon before a key", R"({"a" "b":1})",
       "Json Deserialize error: Unexpected token \"b\" expected : , line:1 col:8"},
      {"no comma between members", R"({"nodes":[{"name":"a" "mesh":0}]})",
       "Json Deserialize error: Unexpected token \"mesh\" expected , or } , line:1 col:28"},
      {"no comma after a number member", R"({"scene":1 "nodes":[]})",
       "Json Deserialize error: Unexpected token \"nodes\" expected , or } , line:1 col:18"},
      {"no comma between elements", R"({"scenes":[{"nodes":[0 1]}]})",
       "Json Deserialize error: Unexpected token 1 expected , or ] , line:1 col:24"},
      {"no comma in a skipped list", R"({"extras":[1 {}]})",
       "Json Deserialize error: Unexpected token { expected , or ] , line:1 col:14"},
      {"list closed by a brace", R"({"nodes":[{}})",
       "Json Deserialize error: Unexpected token } expected , or ] , line:1 col:13"},
      {"object closed by a bracket", R"({"scene":0])",
       "Json Deserialize error: Unexpected token ] expected , or } , line:1 col:11"},
      {"comma before the closing brace", R"({"scene":0,})",
       "Json Deserialize error: Unexpected token } expected string , line:1 col:12"},
      {"number as a key", R"({7:0})", "Json Deserialize error: Unexpected token 7 expected string , line:1 col:2"},
      {"no value for an index", R"({"scene":})",
       "Json Deserialize error: Unexpected token } expected unsigned integer , line:1 col:10"},
      {"fixed array one short after a comma", R"({"nodes":[{"scale":[1,2,]}]})",
       "Json Deserialize error: Unexpected token ] expected floating point , line:1 col:25"},
      {"comma after a full fixed array", R"({"nodes":[{"rotation":[0,0,0,1,]}]})",
       "Json Deserialize error: Unexpected token , expected ] , line:1 col:32"},
      {"comma before the end of a skipped list", R"({"extras":[1,]})",
       "Json Deserialize error: Unexpected token ] expected value , line:1 col:14"},
      {"empty text", "", "Json Deserialize error: Unexpected token end of input expected { , line:1 col:0"},
      {"text ends inside the document", R"({"scene":0)",
       "Json Deserialize error: Unexpected token end of input expected , or } , line:1 col:10"},
  };
  for (const auto& c : cases) {
    const auto document = read_document(c.text);
    // Calling `error()` on a result that holds a document is undefined, so a case that is wrongly
    // accepted ends the test here and the cases after it do not run.
    ASSERT_FALSE(document.has_value()) << c.name;
    EXPECT_EQ(document.error().text(), c.error) << c.name;
  }
}

// The position given is that of the first character after the document that is not white space: in
// `{} {}` the blank at column 3 is passed over and the second brace gives 4.
TEST(ReadDocument, RefusesAnythingButWhiteSpaceAfterTheDocument) {
  using namespace std::string_literals;
  const struct {
    std::string_view name;
    // This is a string and not a view because the `s` literals create temporaries, which would be
    // gone before the loop reads them. The `s` suffix also keeps the characters from a NUL
    // onwards; without it the length would be taken up to the first NUL and the last three cases
    // would test nothing but valid documents.
    std::string text;
    std::string_view error;
  } cases[] = {
      {"a second object", "{} {}", "Json Deserialize error: Trailing characters, line:1 col:4"},
      {"a word", "{}\n  x", "Json Deserialize error: Trailing characters, line:2 col:3"},
      {"a number", R"({"scene":1} 2)", "Json Deserialize error: Trailing characters, line:1 col:13"},
      // The JSON parser stops at a NUL byte; what follows it is still part of the chunk.
      {"a NUL and more", "{\"scene\":1}\0garbage {"s, "Json Deserialize error: Trailing characters, line:1 col:12"},
      {"a NUL after white space", "{}\n \0"s, "Json Deserialize error: Trailing characters, line:2 col:2"},
      {"a NUL alone", "{}\0"s, "Json Deserialize error: Trailing characters, line:1 col:3"},
  };
  for (const auto& c : cases) {
    const auto document = read_document(c.text);
    ASSERT_FALSE(document.has_value()) << c.name;
    EXPECT_EQ(document.error().text(), c.error) << c.name;
  }
  // The other side of the rule: blanks, carriage returns, line feeds and tabs after the closing
  // brace are accepted.
  EXPECT_EQ(read_ok("{\"scene\":1} \r\n\t").scene, 1u);
}

// Only the presence of a reason is checked here, not its wording. `{"a":tru}` shows that a value
// under an unknown key must still be well-formed JSON to be skipped.
TEST(ReadDocument, MalformedTextFailsWithTheParsersReason) {
  for (const std::string_view text : {"", "{", R"({"a" 1})", R"({"a":tru})", "{} {}", R"({"a":"x)"}) {
    const auto document = read_document(text);
    ASSERT_FALSE(document.has_value()) << text;
    EXPECT_FALSE(document.error().reason.empty()) << text;
    // "[json.exception" is how the messages of nlohmann/json exceptions begin; that prefix must
    // not reach the caller.
    EXPECT_EQ(document.error().reason.find("[json.exception"), std::string::npos) << document.error().reason;
  }
}

// The text mixes keys of the schema with others such as "asset", "targets", "sparse", "uri" and
// "animations", so it also shows that skipping a value leaves the reader at the right place for
// the next key. Keys stand in varying order, as in the first buffer view, where "byteStride" comes
// before "byteOffset".
TEST(ReadDocument, ReadsEveryRecordOfTheSchema) {
  const Document d = read_ok(R"({
    "asset": {"version": "2.0", "generator": ["x", {"y": [1, 2]}]},
    "scene": 1,
    "scenes": [{"nodes": [0]}, {"nodes": [2, 1], "name": "s"}],
    "nodes": [
      {"name": "root", "children": [1, 2], "translation": [1, 2, 3], "rotation": [0, 0, 0.5, -1],
       "scale": [2, 2.5, 3e0]},
      {"mesh": 0, "skin": 0, "matrix": [1, 0, 0, 0, 0, 1, 0, 0, 0]},
      {"name": null, "mesh": null}
    ],
    "meshes": [{"name": "m", "primitives": [
      {"attributes": {"POSITION": 0, "_WIND": 2, "POSITION": 1}, "indices": 3, "material": 0, "mode": 4,
       "targets": [{"POSITION": 9}], "extensions": {"x": null}}]}],
    "accessors": [{"bufferView": 0, "byteOffset": 12, "componentType": 5126, "normalized": true, "count": 4,
                   "type": "VEC3", "min": [0, 0, 0], "name": "a"},
                  {"componentType": 5123, "count": 0, "type": "SCALAR", "sparse": {"count": 1}}],
    "bufferViews": [{"byteLength": 64, "byteStride": 32, "byteOffset": 8, "target": 34962},
                    {"buffer": 1, "byteLength": 1}],
    "materials": [{"name": "skin", "pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 0.25, 1],
                   "baseColorTexture": {"index": 2, "texCoord": 1}, "metallicFactor": 0},
                   "normalTexture": {"index": 2, "texCoord": 1, "scale": 1}, "alphaMode": "MASK",
                   "alphaCutoff": 1, "doubleSided": true},
                  {"alphaCutoff": null}],
    "textures": [{"source": 0}, {"extensions": {"EXT_other": {"source": 1}}},
                 {"extensions": {"KHR_texture_basisu": {"source": 3}}}],
    "images": [{"name": "i", "mimeType": "image/ktx2", "bufferView": 1, "uri": "x.png"}],
    "skins": [{"inverseBindMatrices": 5, "joints": [1, 0], "skeleton": 0}],
    "animations": [[[[]]], {"a": [{}]}]
  })");
  // Comparing an optional with a plain value also checks that it is present, since an empty
  // optional equals no value.
  EXPECT_EQ(d.scene, 1u);
  ASSERT_EQ(d.scenes.size(), 2u);
  EXPECT_EQ(d.scenes[1].nodes, (std::vector<Index>{2, 1}));
  ASSERT_EQ(d.nodes.size(), 3u);
  EXPECT_EQ(d.nodes[0].name, "root");
  EXPECT_EQ(d.nodes[0].children, (std::vector<Index>{1, 2}));
  EXPECT_EQ(d.nodes[0].translation, (std::array<float, 3>{1, 2, 3}));
  // The fractions used, such as 0.5 and 2.5, have exact binary forms, so floats can be compared
  // for equality without a tolerance.
  EXPECT_EQ(d.nodes[0].rotation, (std::array<float, 4>{0, 0, 0.5f, -1}));
  EXPECT_EQ(d.nodes[0].scale, (std::array<float, 3>{2, 2.5f, 3}));
  // Nine values are kept as they are, since the length of a matrix is not checked while reading.
  EXPECT_EQ(d.nodes[1].matrix->size(), 9u);
  EXPECT_EQ(d.nodes[1].skin, 0u);
  EXPECT_FALSE(d.nodes[2].name.has_value());
  EXPECT_FALSE(d.nodes[2].mesh.has_value());
  const Primitive& p = d.meshes.at(0).primitives.at(0);
  // "POSITION" is written twice, first with 0 and then with 1, and the later index stays. The 9
  // inside "targets" belongs to a skipped value and must not show up here.
  EXPECT_EQ(p.attributes, (std::map<std::string, Index>{{"POSITION", 1}, {"_WIND", 2}}));
  EXPECT_EQ(p.indices, 3u);
  EXPECT_EQ(p.mode, 4u);
  const Accessor& a = d.accessors.at(0);
  EXPECT_EQ(a.buffer_view, 0u);
  EXPECT_EQ(a.byte_offset, 12u);
  EXPECT_EQ(a.component_type, 5126u);
  EXPECT_TRUE(a.normalized);
  EXPECT_EQ(a.count, 4u);
  EXPECT_EQ(a.kind, "VEC3");
  EXPECT_EQ(d.accessors.at(1).byte_offset, 0u);
  EXPECT_EQ(d.buffer_views.at(0).buffer, 0u);  // absent: the BIN chunk
  EXPECT_EQ(d.buffer_views.at(0).byte_stride, 32u);
  EXPECT_EQ(d.buffer_views.at(1).buffer, 1u);
  const Material& m = d.materials.at(0);
  EXPECT_EQ(m.pbr_metallic_roughness->base_color_factor, (std::array<float, 4>{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(m.pbr_metallic_roughness->base_color_texture->index, 2u);
  EXPECT_EQ(m.normal_texture->index, 2u);
  EXPECT_EQ(m.alpha_mode, "MASK");
  EXPECT_EQ(m.alpha_cutoff, 1.0f);
  EXPECT_TRUE(m.double_sided);
  EXPECT_FALSE(d.materials.at(1).alpha_cutoff.has_value());
  EXPECT_FALSE(d.materials.at(1).double_sided);
  EXPECT_FALSE(d.textures.at(0).extensions.has_value());  // a plain source gives no image
  // The extensions object is there but names only an unknown extension, so the outer optional is
  // filled and the inner one is empty. Code that follows the path to the image has to test both.
  EXPECT_FALSE(d.textures.at(1).extensions->khr_texture_basisu.has_value());
  EXPECT_EQ(d.textures.at(2).extensions->khr_texture_basisu->source, 3u);
  EXPECT_EQ(d.images.at(0).mime_type, "image/ktx2");
  EXPECT_EQ(d.images.at(0).buffer_view, 1u);
  EXPECT_EQ(d.skins.at(0).inverse_bind_matrices, 5u);
  EXPECT_EQ(d.skins.at(0).joints, (std::vector<Index>{1, 0}));
}

// A repeated key replaces the earlier value and does not add to it or merge with it. The lists of
// three nodes and one node leave one node, not four; the null after "scene":2 leaves no scene; and
// the empty second "pbrMetallicRoughness" drops the color factor of the first while the object
// itself stays present.
TEST(ReadDocument, RepeatedKeysKeepTheLaterValueWhole) {
  const Document d = read_ok(R"({"nodes":[{},{},{}],"nodes":[{"mesh":1}],"scene":2,"scene":null,
    "materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0,0,0,0]},"pbrMetallicRoughness":{}}]})");
  ASSERT_EQ(d.nodes.size(), 1u);
  EXPECT_EQ(d.nodes[0].mesh, 1u);
  EXPECT_FALSE(d.scene.has_value());
  EXPECT_FALSE(d.materials.at(0).pbr_metallic_roughness->base_color_factor.has_value());
}

// Null stands for absence only where the field is optional. For a list, or for a plain field such
// as `double_sided`, the refusal table above expects an error instead.
TEST(ReadDocument, OptionalNullsAreAbsentAndModeNullIsNoMode) {
  const Document d = read_ok(R"({"meshes":[{"primitives":[{"mode":null,"indices":null,"material":null}]}]})");
  const Primitive& p = d.meshes.at(0).primitives.at(0);
  EXPECT_FALSE(p.mode.has_value());
  EXPECT_FALSE(p.indices.has_value());
  EXPECT_FALSE(p.material.has_value());
}

// With 100000 nested lists, a skip that called itself once per level could run out of stack.
// Reading "scene" afterwards proves that the skip ended exactly at the matching last bracket.
TEST(ReadDocument, SkipsDeeplyNestedUnknownValues) {
  std::string text = R"({"extras":)";
  text.append(100000, '[');
  text.append(100000, ']');
  text += R"(,"scene":3})";
  EXPECT_EQ(read_ok(text).scene, 3u);
}

}  // namespace
}  // namespace ov_assets::glb

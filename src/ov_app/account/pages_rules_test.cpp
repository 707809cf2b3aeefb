/*
 * Checks the password rating, the address and password checks, the status line, the wording of
 * answers for small forms, and the keys and nodes of the form elements. The rule tests run tables
 * of named cases, and the name is printed with a failure so the broken row can be found. The
 * element tests build a real tree without drawing it and read the nodes back. ASSERT is used where
 * later lines rely on the result, EXPECT where the test can go on.
 */
#include "ov_app/account/pages_rules.hpp"

#include "ov_app/ui/kit_form.hpp"
#include "ov_app/ui/back_footer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_app::account {
namespace {

TEST(PasswordStrengthTest, RatesByLengthGuessabilityAndKinds) {
  struct Case {
    const char* name;
    std::string password;
    std::string address;
    std::uint8_t level;
    std::string text;
  };
  const std::string easy = "Long enough, but easy to guess. Try a few unrelated words.";
  // Several rows sit right at a limit. The ten accented letters take 20 bytes, so counting bytes
  // would rate them Strong instead of Good. "Tree-Lamp7Rowan" is Strong at 15 characters through
  // its four kinds, the 19 lower-case letters through length alone. "9876543210z" still counts as
  // a run, although its last pair is not close.
  const Case cases[] = {
      {"empty", "", "", 0, "At least 10 characters. A few unrelated words make a strong one."},
      {"seven", "abcdxyz", "", 0, "3 more characters."},
      {"eight", "qzmvbrkt", "", 0, "2 more characters."},
      {"nine asks for one in the singular", "qzmvbrktw", "", 0, "1 more character."},
      {"non-ASCII letters count once each", "éàüöçñßøåæ", "", 2, "Good. Longer is stronger."},
      {"fifteen with four kinds", "Tree-Lamp7Rowan", "", 3, "Strong."},
      {"nineteen lower-case letters", "quietriverbendsslow", "", 3, "Strong."},
      {"twelve lower-case letters", "quietrivbend", "", 2, "Good. Longer is stronger."},
      {"a common word in capitals", "MyPASSWORDisgood", "", 1, easy},
      {"the address's name in any case", "xxMarguerite7qz", "marguerite@example.org", 1, easy},
      {"a three-letter name is never looked for", "qzannvbrkt", "ann@example.org", 2, "Good. Longer is stronger."},
      {"ten digits", "9274018365", "", 1, easy},
      {"fewer than four distinct characters", "abcabcabcabc", "", 1, easy},
      {"a rising run", "abcdefghijk", "", 1, easy},
      {"a falling run", "9876543210z", "", 1, easy},
  };
  for (const Case& c : cases) {
    const PasswordStrength s = password_strength(c.password, c.address);
    EXPECT_EQ(s.level, c.level) << c.name;
    EXPECT_EQ(s.text, c.text) << c.name;
  }
}

TEST(AddressCheckTest, TrimsMeasuresAndLooksForTheShape) {
  const std::string malformed =
      "That doesn’t look like an email address. It should look like " + std::string(kExampleAddress) + ".";
  // 242 letters and the 12 bytes of "@example.org" make exactly the longest address allowed; the
  // assertion guards that sum, as the 255-byte case is built from it.
  const std::string at_254 = std::string(242, 'a') + "@example.org";
  ASSERT_EQ(at_254.size(), 254u);
  struct Case {
    const char* name;
    std::string address;
    std::optional<std::string> message;
  };
  // The padded address is 257 bytes as typed, so it passes only if trimming comes before
  // measuring. The 255-byte one has a good shape, which leaves the length as its only fault. Each
  // malformed row breaks a single rule of the shape.
  const Case cases[] = {
      {"accepted", "a@b.c", std::nullopt},
      {"spaces around do not count", "  " + at_254 + " ", std::nullopt},
      {"empty", " \t", "Type your email address."},
      {"255 bytes", "a" + at_254, "That address is too long."},
      {"ends with the dot", "a@b.", malformed},
      {"dot right after @", "a@.c", malformed},
      {"no ending at all", "a@b", malformed},
      {"nothing before @", "@b.c", malformed},
      {"a second @", "a@b@c.d", malformed},
      {"a space inside", "a b@c.d", malformed},
      {"two dots", "a..b@c.d", malformed},
  };
  for (const Case& c : cases) EXPECT_EQ(check_address(c.address), c.message) << c.name;
  EXPECT_EQ(check_password_present(""), "Type your password.");
  // A lone space is accepted here, unlike in the address check, because passwords are not trimmed.
  EXPECT_EQ(check_password_present(" "), std::nullopt);
  // One character above the limit.
  EXPECT_EQ(check_password_present(std::string(1025, 'x')), "That’s too long: 1024 characters at most.");
}

TEST(StatusLineTest, WrapsAtTheFormWidthAndShowsNothingForNone) {
  struct Case {
    std::array<float, 2> size;
    float wrap;
  };
  // The second and third sizes are ones that PageCtx::narrow would call narrow, one by its width
  // and one by its height, and each has its own wrap width.
  for (const Case c : {Case{{1280, 720}, 420}, Case{{500, 720}, 432}, Case{{1280, 480}, 444}}) {
    ui::tree::UiTree tree;
    ui::tree::Builder b = tree.begin(c.size, {});
    status_line(b, StatusLine::error("No."));
    // The tree starts with one node, so the paragraph is the second; its index is read next, hence
    // the assertion.
    ASSERT_EQ(tree.nodes.size(), 2u);
    const auto& para = tree.nodes[1].as<ui::tree::ParaData>();
    EXPECT_EQ(para.wrap, c.wrap);
    EXPECT_EQ(para.colour, kErrorColour);
    EXPECT_EQ(para.size, 14);
    EXPECT_EQ(ui::kit::form_text_width(b), c.wrap);
  }
  // A new tree is needed, because the count has to show that an empty status adds nothing to the
  // starting node.
  ui::tree::UiTree tree;
  ui::tree::Builder b = tree.begin({1280, 720}, {});
  status_line(b, {});
  EXPECT_EQ(tree.nodes.size(), 1u);
}

TEST(FormAnswerTest, SuccessClearsBothAndAFieldRefusalKeepsTheLine) {
  SmallForm form;
  form.status = StatusLine::note("Adding…");
  // This refusal belongs to no field, so it replaces the note with an error line.
  apply_form_answer(form, ApiError::code_only("unreachable", 0), 0);
  EXPECT_EQ(form.status.kind, StatusLine::Kind::Error);
  // Both places are filled before the success, so the next checks show that each is cleared.
  form.field_message = "Wrong";
  apply_form_answer(form, std::nullopt, 0);
  EXPECT_EQ(form.status, StatusLine{});
  EXPECT_EQ(form.field_message, std::nullopt);
  form.status = StatusLine::success("Added.");
  ApiError at_field = ApiError::code_only("invalid_body", 400);
  at_field.issueField = "email";
  // The expected wording comes from api_error_message itself, so the test holds when the text
  // changes. The assertion makes sure the refusal belongs to a field; otherwise the wrong branch
  // would be tested.
  const ApiMessage expected = api_error_message(at_field, RequestKind::Members, 0);
  ASSERT_NE(expected.field, FormField::None);
  apply_form_answer(form, at_field, 0);
  EXPECT_EQ(form.status, StatusLine::success("Added."));
  EXPECT_EQ(form.field_message, expected.text);
}

TEST(FormElementsTest, KeysFollowTheNamesAndTheLastNodeIsTheElement) {
  namespace tree = ui::tree;
  tree::UiTree t;
  tree::Builder b = t.begin({1280, 720}, {});
  const std::uint64_t field = ui::kit::labelled_field(b, "email", "Email", "a@b.c", "you@", false, 254, "Bad");
  EXPECT_EQ(field, tree::named_key(tree::named_key(tree::kRootKey, "email"), "field"));
  // b.last_node() gives the outer element, whereas the last node in the tree's own order is the
  // hint paragraph inside it.
  EXPECT_EQ(b.last_node().key, tree::named_key(tree::kRootKey, "email"));
  EXPECT_EQ(t.nodes.back().as<tree::ParaData>().colour, ui::kit::kHintColour);

  const ui::kit::PasswordKeys pw = ui::kit::password_field(b, "secret", false, std::nullopt);
  // The password field takes no name from its caller: its parts hang under "password" and "row",
  // so the caller finds them through the returned keys.
  const std::uint64_t row = tree::named_key(tree::named_key(tree::kRootKey, "password"), "row");
  EXPECT_EQ(pw.field, tree::named_key(row, "field"));
  EXPECT_EQ(pw.toggle, tree::named_key(row, "eye"));
  EXPECT_TRUE(t.node(*t.find(pw.field)).as<tree::TextFieldData>().masked);
  EXPECT_EQ(t.text_of(t.node(*t.find(pw.toggle)).as<tree::ButtonData>().text), "Show");

  // The builder's flags are cleared to show that tick_box ignores them, which is why import_tick
  // changes the finished node. They are set again before the button is built.
  b.flags = 0;
  const std::uint64_t tick = ui::kit::tick_box(b, "age16", "I am 16 or older", true, std::nullopt);
  EXPECT_TRUE(t.node(*t.find(tick)).enabled());  // always enabled
  b.flags = tree::kEnabled;
  const std::uint64_t submit = ui::kit::primary_button(b, "Sign in");
  EXPECT_EQ(t.node(*t.find(submit)).as<tree::ButtonData>().style, 1);
  EXPECT_EQ(b.last_node().width.tag, tree::SizeTag::Fill);
  const std::uint64_t back = ui::screens::back_footer(b, "Not now");
  EXPECT_EQ(back, tree::named_key(tree::named_key(tree::kRootKey, "foot"), "back"));
  EXPECT_EQ(b.last_node().key, tree::named_key(tree::kRootKey, "foot"));
  // The parent is the root again, so the elements above have closed what they opened.
  EXPECT_EQ(b.parent, 0u);
}

}  // namespace
}  // namespace ov_app::account

// The pages met before signing in: sign in (9), create account (10), the forgotten password (11) and the new
// password of a mailed link (12).
#include "ov_app/account/pages_frame.hpp"
#include "ov_app/account/rules.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/ui/kit_form.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <string>

namespace ov_app::account {
namespace {

namespace tree = ui::tree;
using Action = NavRequest::Action;

// Centring across the row keeps small labels level with the taller buttons and ticks beside them.
tree::UiStyle sign_in_row_style(float spacing) {
  tree::UiStyle style;
  style.spacing = spacing;
  style.direction = tree::Direction::Row;
  style.cross = tree::Align::Center;
  return style;
}

// What b.leave needs to close the row again.
struct SignInRow {
  std::uint32_t index;
  tree::Builder::Saved saved;
};
// Opens a row: nodes pushed afterwards belong to it, and their keys build on its key, until the
// caller passes both returned values to b.leave. Every call needs that matching leave, or later
// elements would land inside the row.
SignInRow sign_in_row(tree::Builder& b, std::string_view name, float spacing) {
  const std::uint64_t key = tree::named_key(b.key, name);
  const std::uint32_t index = b.push(key, tree::NodeKind::Box, sign_in_row_style(spacing));
  return {index, b.enter(index, key)};
}

// Counts characters by skipping UTF-8 continuation bytes, those of the form 10xxxxxx. "é" is the
// bytes C3 A9, of which only the first counts. The lossy conversion comes first so that broken
// input is counted as valid text.
std::size_t password_chars(std::string_view text) {
  std::size_t n = 0;
  const std::string valid = ov_base::from_utf8_lossy(text);
  for (const char ch : valid) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// After signing in or making an account: the import page with every pick ticked, when it is offered.
bool go_to_import_page(PageCtx& c) {
  // On false nothing has been changed, and the caller picks the next page itself.
  if (!offers_import(c.a, c.local)) return false;
  c.s.knight_picks.fill(true);
  c.s.world_picks.fill(true);
  // Counts left from an earlier run would let act_import take the new one for finished too early.
  c.s.import_expected = 0;
  c.s.import_done = 0;
  c.go(Action::Replace, kImportPage);
  return true;
}

}  // namespace

// The notice is the line act_new_password leaves behind after a changed password; it stays until a
// sign-in is sent.
std::optional<Slot> build_sign_in(tree::Builder& b, PageCtx& c) {
  if (c.s.notice) para(b, c, *c.s.notice, kGoodColour);
  address_field(b, c, "Email", c.s.email);
  password_with_toggle(b, c);
  remember_tick(b, c);
  status_line(b, c.s.status);
  primary(b, c, "Sign in", c.may_send(RequestKind::SignIn, true));
  const SignInRow links = sign_in_row(b, "links", 16);
  c.hit(kSlotForgot, button(b, "forgot", "Forgot your password?", 4));
  c.hit(kSlotOther, button(b, "signup", "Create account", 4));
  b.leave(links.saved, links.index);
  footer(b, c, "Back");
  return kSlotPrimary;
}

// Sending is handled before the answer, and both before the links at the bottom. PageCtx::go
// overwrites the request, so if an answer and a link click fall in one frame, the click decides
// the page.
void act_sign_in(PageCtx& c) {
  if (const auto v = c.toggled(kSlotRemember)) c.a.stay_signed_in = *v;
  // The order of the conditions matters: set_field_errors changes what the form shows, so it runs
  // only when a request could go out. Enter in either field does the same as the button.
  if ((c.clicked(kSlotPrimary) || c.entered_in(kSlotAddress) || c.entered_in(kSlotPassword)) &&
      c.may_send(RequestKind::SignIn, true) &&
      set_field_errors(c.s, {{FormField::Email, check_address(c.s.email)},
                             {FormField::Password, check_password_present(c.s.password)}})) {
    c.s.notice.reset();
    track(c.a, InFlightKind::ForSession, RequestKind::SignIn, sign_in(c.a.api, c.s.email, c.s.password));
    c.s.status = StatusLine::note("Signing in…");
  }
  if (auto answer = c.answer(RequestKind::SignIn)) {
    if (answer->error) {
      show_api_error(c.s, *answer->error, RequestKind::SignIn, c.now);
    } else {
      // The password is emptied before the page changes, whichever page comes next.
      c.form_done();
      if (!go_to_import_page(c)) c.go(Action::Back);
    }
  }
  if (c.clicked(kSlotShow)) c.s.show_password = !c.s.show_password;
  if (c.clicked(kSlotForgot)) {
    c.go(Action::Replace, kForgotPage);
    return;
  }
  if (c.clicked(kSlotOther)) c.go(Action::Replace, kSignUpPage);
}

// Rebuilt from the screen state with each call, so the length mark and the rating follow the
// password as it is typed.
std::optional<Slot> build_sign_up(tree::Builder& b, PageCtx& c) {
  para(b, c, "Your account keeps your knights and worlds. We’ll mail a link to confirm your address (kept private).",
       kBodyColour);
  address_field(b, c, "Email", c.s.email);
  password_with_toggle(b, c);
  const bool long_enough = password_chars(c.s.password) >= kMinPasswordLength;
  {
    const SignInRow rule = sign_in_row(b, "rule", 8);
    const std::uint8_t flags = b.flags;
    b.flags = 0;  // a mark, not a control
    b.push(tree::named_key(b.key, "tick"), tree::NodeKind::Toggle, tree::ToggleData{long_enough, true});
    b.flags = flags;
    ui::kit::left_label(b, fmt::format("At least {} characters", kMinPasswordLength), 13, long_enough ? 0 : 4);
    b.leave(rule.saved, rule.index);
  }
  // The rating is shown only from the minimum length on. Until then the mark and the general
  // advice stand in for it, which leaves red for passwords that are easy to guess.
  if (!long_enough) {
    para(b, c, "A few unrelated words make a strong one.", kMutedColour, 13);
  } else {
    const PasswordStrength strength = password_strength(c.s.password, c.s.email);
    para(b, c, strength.text, strength.level < PasswordStrength::Good ? kErrorColour : kGoodColour, 13);
  }
  c.hit(kSlotAge, ui::kit::tick_box(b, "age16", "I am 16 or older", c.s.age_ticked, c.hint(FormField::AgeTick)));
  {
    const SignInRow terms = sign_in_row(b, "terms_box", 6);
    const std::uint64_t tick = tree::named_key(b.key, "tick");
    b.push(tick, tree::NodeKind::Toggle, tree::ToggleData{c.s.terms_ticked, true});
    c.hit(kSlotTerms, tick);
    ui::kit::left_label(b, "I agree to the", 16, 0);
    c.hit(kSlotTermsLink, button(b, "terms", "Terms", 4));
    // Above 520 the privacy link fits in the row of the tick; at 520 or less it moves to a second
    // row below. The two conditions exclude each other, so the link's slot is set once in either
    // layout.
    if (c.width > 520) {
      ui::kit::left_label(b, "and the", 16, 0);
      c.hit(kSlotPrivacyLink, button(b, "privacy", "Privacy policy", 4));
    }
    b.leave(terms.saved, terms.index);
    if (c.width <= 520) {
      const SignInRow second = sign_in_row(b, "row2", 6);
      b.push(tree::named_key(b.key, "space"), tree::NodeKind::Space, tree::SpaceData{});
      // The width goes to the node just pushed, so this must come before the next push. The gap
      // indents the second row.
      b.last_node().width = tree::SizeRule::fixed(22);
      ui::kit::left_label(b, "and the", 16, 0);
      c.hit(kSlotPrivacyLink, button(b, "privacy", "Privacy policy", 4));
      b.leave(second.saved, second.index);
    }
    if (const auto hint = c.hint(FormField::TermsTick)) para(b, c, *hint, kErrorColour);
  }
  remember_tick(b, c);
  status_line(b, c.s.status);
  // Missing ticks change only the button's style and leave it enabled, so a click still reaches
  // act_sign_up, which then shows what has to be ticked.
  c.hit(kSlotPrimary, button(b, "submit", "Create account", c.s.age_ticked && c.s.terms_ticked ? 1 : 6,
                             c.may_send(RequestKind::SignUp, true)));
  {
    const SignInRow links = sign_in_row(b, "links", 8);
    ui::kit::left_label(b, "Already have an account?", 16, 4);
    c.hit(kSlotOther, button(b, "signin", "Sign in", 4));
    b.leave(links.saved, links.index);
  }
  footer(b, c, "Back");
  return kSlotPrimary;
}

void act_sign_up(PageCtx& c) {
  if (const auto v = c.toggled(kSlotRemember)) c.a.stay_signed_in = *v;
  if (c.clicked(kSlotShow)) c.s.show_password = !c.s.show_password;
  // The opener may be unset, in which case a click on the link does nothing.
  if (c.clicked(kSlotTermsLink) && c.links.open) c.links.open(c.links.site + "/terms.html");
  if (c.clicked(kSlotPrivacyLink) && c.links.open) c.links.open(c.links.site + "/privacy.html");
  if ((c.clicked(kSlotPrimary) || c.entered_in(kSlotAddress) || c.entered_in(kSlotPassword)) &&
      c.may_send(RequestKind::SignUp, true)) {
    // An empty optional means the field has no error, so both ticks can go through
    // set_field_errors together with the address and the password, and all messages appear at
    // once.
    std::optional<std::string> age, terms;
    if (!c.s.age_ticked) age = "Tick this to say you are 16 or older. Ombrevel is for players 16 and over.";
    if (!c.s.terms_ticked) terms = "Tick this to agree to the terms and the privacy policy.";
    if (set_field_errors(c.s, {{FormField::Email, check_address(c.s.email)},
                               {FormField::Password, password_problem(c.s.password, c.s.email)},
                               {FormField::AgeTick, age},
                               {FormField::TermsTick, terms}})) {
      // getenv gives null when the variable is not set, and a string_view must not be made from
      // null, so that case is passed on as nullopt.
      const char* lang = std::getenv("LANG");
      const std::string_view locale =
          sign_up_locale(lang ? std::optional<std::string_view>(lang) : std::nullopt);
      track(c.a, InFlightKind::ForSession, RequestKind::SignUp, sign_up(c.a.api, c.s.email, c.s.password, locale));
      c.s.status = StatusLine::note("Making your account…");
    }
  }
  if (auto answer = c.answer(RequestKind::SignUp)) {
    if (answer->error) {
      show_api_error(c.s, *answer->error, RequestKind::SignUp, c.now);
    } else {
      c.form_done();
      // form_done leaves the ticks alone, so they are cleared here; a second account on this
      // screen has to be agreed to anew.
      c.s.age_ticked = false;
      c.s.terms_ticked = false;
      // The import page comes first when there is something to offer; otherwise a new account goes
      // straight to the creator, told to start over.
      if (!go_to_import_page(c)) {
        c.s.restart_creator = true;
        c.go(Action::Replace, kCreatorPage);
      }
    }
  }
  if (c.clicked(kSlotOther)) c.go(Action::Replace, kSignInPage);
}

// The page has two faces, chosen by `reset_sent_to`: the form, and the message after sending.
// kSlotPrimary is "Send the link" on the first and "Back to sign in" on the second, so act_forgot
// has to branch on the same value.
std::optional<Slot> build_forgot(tree::Builder& b, PageCtx& c) {
  if (c.s.reset_sent_to) {
    para(b, c,
         fmt::format("If {} has an account, a link to choose a new password is on its way. It works for one hour. "
                     "If it doesn’t come, look in the spam folder.",
                     *c.s.reset_sent_to),
         kBodyColour);
    c.hit(kSlotPrimary, button(b, "signin", "Back to sign in", 1));
    c.hit(kSlotSecond, button(b, "again", "Send another link", 0));
    return kSlotPrimary;
  }
  para(b, c, "Type your account’s address. We’ll mail you a link to choose a new password.", kBodyColour);
  address_field(b, c, "Email", c.s.email);
  status_line(b, c.s.status);
  primary(b, c, "Send the link", c.may_send(RequestKind::RequestReset, true));
  footer(b, c, "Back to sign in");
  return kSlotPrimary;
}

void act_forgot(PageCtx& c) {
  if (c.s.reset_sent_to) {
    if (c.clicked(kSlotPrimary)) {
      c.go(Action::Replace, kSignInPage);
    } else if (c.clicked(kSlotSecond)) {
      // Emptying it brings the form back with the address still filled in; nothing is sent until
      // the player presses the button there.
      c.s.reset_sent_to.reset();
    }
    // Without this return, a click on "Back to sign in" would also count as "Send the link", as
    // both use the primary slot.
    return;
  }
  if ((c.clicked(kSlotPrimary) || c.entered_in(kSlotAddress)) && c.may_send(RequestKind::RequestReset, true) &&
      set_field_errors(c.s, {{FormField::Email, check_address(c.s.email)}})) {
    track(c.a, InFlightKind::ForNothing, RequestKind::RequestReset, request_password_reset(c.a.api, c.s.email));
    c.s.status = StatusLine::note("Sending…");
  }
  if (auto answer = c.answer(RequestKind::RequestReset)) {
    if (answer->error) {
      show_api_error(c.s, *answer->error, RequestKind::RequestReset, c.now);
    } else {
      c.s.status = {};
      // Setting this switches the page to its second face in the next build. The address is
      // trimmed for the sentence shown there.
      c.s.reset_sent_to = std::string(ov_base::trim(c.s.email));
    }
  }
  if (c.clicked(kSlotLeave)) c.go(Action::Replace, kSignInPage);
}

std::optional<Slot> build_new_password(tree::Builder& b, PageCtx& c) {
  // A refused link cannot be used again, so the form gives way to the reason and two ways on. The
  // default button is then the one asking for a new link.
  if (c.s.link_result) {
    para(b, c, *c.s.link_result, kErrorColour);
    c.hit(kSlotSecond, button(b, "again", "Send a new link", 1));
    c.hit(kSlotBackToSignIn, button(b, "signin", "Back to sign in", 0));
    return kSlotSecond;
  }
  para(b, c, "Once it’s saved, every device signed in to your account is signed out.", kBodyColour);
  c.hit(kSlotPassword, secret_field(b, c, "password", "New password", c.s.password, FormField::Password));
  // No address is known on this page, so the rating leaves out the test for the address's name: an
  // empty name is below its four-character minimum.
  const PasswordStrength strength = password_strength(c.s.password, "");
  // Too short stays muted here, since the player is still typing; only a password that is easy to
  // guess turns red.
  para(b, c, strength.text, strength.level == PasswordStrength::EasyToGuess ? kErrorColour : kMutedColour, 13);
  status_line(b, c.s.status);
  primary(b, c, "Save the new password", !c.busy(RequestKind::ConfirmReset));
  footer(b, c, "Back");
  return kSlotPrimary;
}

// The first two slots belong to the refused-link face. Both clear `link_result` before leaving, so
// the old reason does not show when the page is opened again.
void act_new_password(PageCtx& c) {
  if (c.clicked(kSlotSecond)) {
    c.s.link_result.reset();
    c.go(Action::Replace, kForgotPage);
  }
  if (c.clicked(kSlotBackToSignIn)) {
    c.s.link_result.reset();
    c.go(Action::Replace, kSignInPage);
  }
  // The waiting rule is off for this request: only one already in flight holds it back.
  if ((c.clicked(kSlotPrimary) || c.entered_in(kSlotPassword)) && c.may_send(RequestKind::ConfirmReset, false) &&
      set_field_errors(c.s, {{FormField::Password, password_problem(c.s.password, "")}})) {
    track(c.a, InFlightKind::ForNothing, RequestKind::ConfirmReset,
          confirm_password_reset(c.a.api, c.s.link_token, c.s.password));
    c.s.status = StatusLine::note("Saving…");
  }
  if (auto answer = c.answer(RequestKind::ConfirmReset)) {
    if (!answer->error) {
      c.form_done();
      // Carried to the sign-in page, where build_sign_in shows it above the form.
      c.s.notice = "Your password is changed and every device is signed out. Sign in with the new one.";
      c.go(Action::Replace, kSignInPage);
    } else if (answer->error->error == "invalid_token") {
      // This one refusal is about the link and not about what was typed, so it replaces the form;
      // the others are shown in the form, where the player can try again.
      c.s.status = {};
      c.s.link_ok = false;
      c.s.link_result = api_error_message(*answer->error, RequestKind::ConfirmReset, c.now).text;
    } else {
      show_api_error(c.s, *answer->error, RequestKind::ConfirmReset, c.now);
    }
  }
}

}  // namespace ov_app::account

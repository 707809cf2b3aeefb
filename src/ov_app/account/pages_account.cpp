// The pages of a signed-in account: the address confirmation of a mailed link (13), "Your account" (14),
// change address (15), change password (16) and delete the account (17).
#include "ov_app/account/pages_frame.hpp"
#include "ov_app/account/rules.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/ui/kit_form.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace ov_app::account {
namespace {

namespace tree = ui::tree;
namespace kit = ui::kit;
using Action = NavRequest::Action;


bool same_address(std::string_view x, std::string_view y) {
  // The loop indexes `y` by the length of `x`, so unequal lengths have to leave here.
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    if (lower(x[i]) != lower(y[i])) return false;
  }
  return true;
}

// The result points into the account record, so use it at once and don't keep it past a change of
// `c.a.account`. Signed out, it is empty.
std::string_view account_email(const PageCtx& c) { return c.a.account ? std::string_view(c.a.account->email) : ""; }

// "A new link is on its way to ...", or the refusal, on the status line.
void take_resend_answer(PageCtx& c) {
  // Called by both the confirmation page and the account page, whose resend buttons share one
  // request kind. Without an answer this frame the status line stays as it was.
  if (auto answer = c.answer(RequestKind::ResendConfirmation)) {
    if (answer->error) {
      c.s.status = StatusLine::error(api_error_message(*answer->error, RequestKind::ResendConfirmation, c.now).text);
    } else {
      // If the account is gone by the time the answer is taken, the sentence ends in "to you."
      // instead of an address.
      c.s.status = StatusLine::success(
          fmt::format("A new link is on its way to {}.", c.a.account ? c.a.account->email : std::string("you")));
    }
  }
}

// A caption and a value cell side by side on a wide window, one above the other on a narrow one.
tree::UiStyle account_value_template() {
  tree::UiStyle style;
  style.spacing = 4;
  style.direction = tree::Direction::Row;
  style.cross = tree::Align::Center;
  return style;
}
// Opens the box and puts the caption in it, but leaves it open: the caller adds the value and must
// then call `b.leave` with the returned `saved` and `index`, or what follows lands inside this
// group. A width of 520 still gives a column with a gap of 4; 521 gives a row with a gap of 12.
kit::FormBox account_group(tree::Builder& b, const PageCtx& c, std::string_view name, std::string_view caption) {
  const bool narrow = c.width <= 520;
  const kit::FormBox g =
      kit::form_box(b, name, narrow ? tree::Direction::Column : tree::Direction::Row, narrow ? 4.0f : 12.0f);
  ui::kit::left_label(b, caption, 16, 2);
  // `last_node` is the caption only as long as nothing is built between the two lines. The fixed
  // width makes the values of the separate groups start at the same place.
  if (!narrow) b.last_node().width = tree::SizeRule::fixed(150);
  return g;
}

// The singular comes back without its number, so one knight reads "Your knight, ..." and three
// read "Your 3 knights, ...".
std::string knight_count(std::size_t n, std::string_view one, std::string_view many) {
  if (n == 1) return std::string(one);
  return fmt::format("{} {}", n, many);
}

}  // namespace

// Page 13.

std::optional<Slot> build_confirm(tree::Builder& b, PageCtx& c) {
  const RequestKind kind = c.s.new_address_link ? RequestKind::ConfirmNewEmail : RequestKind::ConfirmAccount;
  // `link_result` decides which half of the page is built: unset, the question with its button;
  // set, the outcome. `act_confirm` sets it from the answer and resets it when the player moves
  // on.
  if (!c.s.link_result) {
    para(b, c,
         c.s.new_address_link
             ? "Press the button to make this your account’s address. You’ll sign in with it from now on."
             : "Press the button to confirm it’s your address. Once it is, your account stays and your knights can "
               "appear on the leaderboards.",
         kBodyColour);
    status_line(b, c.s.status);
    c.hit(kSlotPrimary, button(b, "submit", c.s.new_address_link ? "Use the new address" : "Confirm my address", 1,
                               !c.busy(kind)));
    footer(b, c, "Not now");
    return kSlotPrimary;
  }
  para(b, c, *c.s.link_result, c.s.link_ok ? kGoodColour : kErrorColour);
  // A new link is offered only in the remaining case: the link for a new account failed, and the
  // player is signed in to an account that is still unconfirmed. In every other case there is just
  // the button that leads on.
  if (c.s.link_ok || c.s.new_address_link || !c.a.account || c.a.account->confirmed) {
    c.hit(kSlotSecond, button(b, "on", c.a.account ? "Go to the menu" : "Sign in", 1));
    return kSlotSecond;
  }
  status_line(b, c.s.status);
  c.hit(kSlotResend, button(b, "resend", "Send a new link", 1, !c.busy(RequestKind::ResendConfirmation)));
  c.hit(kSlotSecond, button(b, "on", "Go to the menu", 0));
  return kSlotResend;
}

void act_confirm(PageCtx& c) {
  const RequestKind kind = c.s.new_address_link ? RequestKind::ConfirmNewEmail : RequestKind::ConfirmAccount;
  // The busy check repeats the one that disables the button in `build_confirm`, so a click can't
  // start a second request while the first is in flight.
  if (c.clicked(kSlotPrimary) && !c.busy(kind)) {
    track(c.a, InFlightKind::ForNothing, kind,
          c.s.new_address_link ? confirm_new_email(c.a.api, c.s.link_token) : confirm_account(c.a.api, c.s.link_token));
    c.s.status = StatusLine::note("Confirming…");
  }
  if (auto answer = c.answer(kind)) {
    // Takes "Confirming…" away; the outcome is shown through `link_result`, not the status line.
    c.s.status = {};
    if (!answer->error) {
      c.s.link_ok = true;
      c.s.link_result = c.s.new_address_link ? "Done: your new address is confirmed. Sign in with it from now on."
                                             : "Your address is confirmed. Thank you!";
    } else {
      // A refusal because the address was confirmed before counts as a good end: the message still
      // comes from the error, but it is shown in the good colour and without the resend button.
      c.s.link_ok = answer->error->error == "already_confirmed";
      c.s.link_result = api_error_message(*answer->error, kind, c.now).text;
    }
  }
  if (c.clicked(kSlotResend) && !c.busy(RequestKind::ResendConfirmation)) resend_confirmation(c.a);
  take_resend_answer(c);
  if (c.clicked(kSlotSecond)) {
    // Without this, the next mailed link opened in the same run would show the old outcome instead
    // of its question. `link_ok` needs no reset, since it is read only while `link_result` is set
    // and is written along with it.
    c.s.link_result.reset();
    if (!c.a.account) {
      c.go(Action::Replace, kSignInPage);
    } else {
      c.go(Action::Back);
    }
  }
}

// Page 14.

std::optional<Slot> build_account(tree::Builder& b, PageCtx& c) {
  // Everything below reads the account record, so the page without one is complete in itself and
  // returns early. The signed-out sentence is the default and the two other phases replace it;
  // only an unreachable service adds the retry button, which `act_account` turns into a fresh
  // `check`.
  if (!c.a.account) {
    std::string_view text = "You’re signed out.";
    if (c.a.phase == AccountPhase::Checking) text = "Loading…";
    if (c.a.phase == AccountPhase::Unreachable) text = "Ombrevel’s accounts can’t be reached right now.";
    para(b, c, text, kBodyColour);
    if (c.a.phase == AccountPhase::Unreachable) c.hit(kSlotSecond, button(b, "retry", "Try again", 1));
    footer(b, c, "Back");
    return kSlotLeave;
  }
  const AccountRecord& r = *c.a.account;
  if (c.s.notice) para(b, c, *c.s.notice, kGoodColour);
  if (r.ban) para(b, c, ban_text(*r.ban, c.now), kErrorColour);
  if (!r.confirmed) {
    // The account may carry no deadline; the general "within 7 days" then takes the place of the
    // computed words.
    const std::string deadline = r.confirmBy ? deadline_words(*r.confirmBy, c.now) : std::string("within 7 days");
    para(b, c,
         fmt::format("Confirm your address ({}) {}, or the account and its knights are removed. The link is in the "
                     "mail we sent.",
                     r.email, deadline),
         kErrorColour);
    c.hit(kSlotResend, button(b, "resend", "Send the link again", 2, !c.busy(RequestKind::ResendConfirmation)));
  }
  {
    const kit::FormBox g = account_group(b, c, "address", "Address");
    address_value(b, account_value_template(), r.email, r.confirmed);
    b.fill();
    b.leave(g.saved, g.index);
  }
  {
    const kit::FormBox g = account_group(b, c, "made", "Made");
    date_value(b, account_value_template(), r.createdAt);
    b.fill();
    b.leave(g.saved, g.index);
  }
  // Until the mailed link is pressed, the address shown above stays the account's own and the new
  // one appears only here, along with the button to cancel.
  if (r.pendingEmail) {
    para(b, c, fmt::format("Changing to {}: press the link we mailed there (it works for 48 hours).", *r.pendingEmail),
         kBodyColour);
    c.hit(kSlotCancelChange,
          button(b, "cancel-email", "Cancel the change", 2, !c.busy(RequestKind::CancelEmailChange)));
  }
  {
    const kit::FormBox g = kit::form_box(b, "changes", tree::Direction::Row, 8);
    c.hit(kSlotChangeAddress, button(b, "email", "Change address", 0));
    c.hit(kSlotChangePassword, button(b, "password", "Change password", 0));
    b.leave(g.saved, g.index);
  }
  {
    // The tick box is given no enabled argument, so while a choice is being sent the builder's
    // flags are set to 0 around it. They must be put back afterwards, or the controls built later
    // would be made with 0 as well.
    const std::uint8_t flags = b.flags;
    if (c.busy(RequestKind::BoardsChoice)) b.flags = 0;
    // The tick is the opposite of the record: `boardsOptOut` true shows an empty box.
    // `act_account` turns it round again when sending.
    c.hit(kSlotBoards, ui::kit::tick_box(b, "boards", "Show my knights on the leaderboards", !r.boardsOptOut,
                                         std::nullopt));
    // Also clears the flags on the finished node, found through the slot filled just above; this
    // must therefore stay after the `hit` call.
    if (c.busy(RequestKind::BoardsChoice)) {
      if (const auto i = c.tree.find(*c.s.hits[kSlotBoards])) c.tree.node(*i).flags = 0;
    }
    b.flags = flags;
  }
  remember_tick(b, c);
  status_line(b, c.s.status);
  {
    const kit::FormBox g = kit::form_box(b, "out", tree::Direction::Row, 8);
    c.hit(kSlotSignOut, button(b, "signout", "Sign out", 0, !c.busy(RequestKind::SignOut)));
    // The same saving and restoring of the flags as for the tick box, as this button isn't given
    // an enabled argument either.
    const std::uint8_t flags = b.flags;
    if (c.busy(RequestKind::SignOutEverywhere)) b.flags = 0;
    c.hit(kSlotEverywhere, b.confirm_button("everywhere", "Sign out everywhere", "Again: every device", 0));
    b.flags = flags;
    b.leave(g.saved, g.index);
  }
  {
    const kit::FormBox g = kit::form_box(b, "delete", tree::Direction::Row, 8);
    c.hit(kSlotDelete, button(b, "delete", "Delete my account…", 0));
    b.leave(g.saved, g.index);
  }
  footer(b, c, "Back");
  return kSlotLeave;
}

void act_account(PageCtx& c) {
  if (c.clicked(kSlotSecond)) check(c.a);
  if (c.clicked(kSlotResend) && !c.busy(RequestKind::ResendConfirmation)) resend_confirmation(c.a);
  take_resend_answer(c);
  if (c.clicked(kSlotCancelChange) && !c.busy(RequestKind::CancelEmailChange)) cancel_email_change(c.a);
  if (auto answer = c.answer(RequestKind::CancelEmailChange)) {
    c.s.status = answer->error ? StatusLine::error(api_error_message(*answer->error, RequestKind::CancelEmailChange,
                                                                     c.now).text)
                               : StatusLine::success("The change of address is cancelled.");
  }
  // `*v` is the state the player wants the box to have, and the request takes the opt-out: ticking
  // gives `*v` true and sends false.
  if (const auto v = c.toggled(kSlotBoards); v && !c.busy(RequestKind::BoardsChoice)) {
    track(c.a, InFlightKind::ForAccount, RequestKind::BoardsChoice, set_boards_opt_out(c.a.api, !*v));
  }
  if (auto answer = c.answer(RequestKind::BoardsChoice)) {
    if (answer->error) {
      // A refusal is only reported. The box is rebuilt from the account record each frame, so it
      // shows what the record holds, not what was clicked.
      c.s.status = StatusLine::error(api_error_message(*answer->error, RequestKind::BoardsChoice, c.now).text);
    } else if (c.a.account && c.a.account->boardsOptOut) {
      c.s.status = StatusLine::success("Your knights are off the leaderboards now.");
    } else {
      c.s.status =
          StatusLine::success("Your knights are back on the leaderboards (at the next count, within a few minutes).");
    }
  }
  // Needs no request and no busy check: the choice is handed to the account state at once.
  if (const auto v = c.toggled(kSlotRemember)) set_stay_signed_in(c.a, *v);
  if (c.clicked(kSlotSignOut) && !c.busy(RequestKind::SignOut)) sign_out(c.a);
  if (c.clicked(kSlotEverywhere) && !c.busy(RequestKind::SignOutEverywhere)) sign_out_everywhere(c.a);
  // Both ways of signing out end alike, differing only in the notice. A refusal keeps the player
  // on this page with the reason on the status line.
  const std::pair<RequestKind, std::string_view> outs[] = {
      {RequestKind::SignOut, "You’re signed out."},
      {RequestKind::SignOutEverywhere, "You’re signed out on every device."}};
  for (const auto& [kind, notice] : outs) {
    if (auto answer = c.answer(kind)) {
      if (answer->error) {
        c.s.status = StatusLine::error(api_error_message(*answer->error, kind, c.now).text);
      } else {
        c.form_done();
        c.s.notice = std::string(notice);
        c.go(Action::Back);
      }
    }
  }
  // At most one of these pages is opened in a frame.
  if (c.clicked(kSlotChangeAddress)) {
    c.go(Action::Open, kChangeAddressPage);
  } else if (c.clicked(kSlotChangePassword)) {
    c.go(Action::Open, kChangePasswordPage);
  } else if (c.clicked(kSlotDelete)) {
    c.go(Action::Open, kDeletePage);
  }
  // Catches a sign-out that this page didn't ask for, and has to come last. After the player's own
  // sign-out the loop above has already chosen Back and set a notice, so neither the "another
  // device" text nor the move to the sign-in page replaces them.
  if (c.a.phase == AccountPhase::SignedOut && !c.nav_chosen() && !c.s.notice) {
    c.s.notice = "You’re signed out (perhaps from another device). Sign in again.";
    c.go(Action::Replace, kSignInPage);
  }
}

// Page 15.

std::optional<Slot> build_change_address(tree::Builder& b, PageCtx& c) {
  para(b, c,
       fmt::format("Your address now is {}. We’ll mail a link to the new one; it changes when you press it. Your old "
                   "address gets a notice.",
                   account_email(c)),
       kBodyColour);
  address_field(b, c, "New address", c.s.new_address);
  c.hit(kSlotPassword, secret_field(b, c, "password", "Your password", c.s.password, FormField::Password));
  status_line(b, c.s.status);
  primary(b, c, "Send the link", c.may_send(RequestKind::ChangeEmail, true));
  footer(b, c, "Back");
  return kSlotPrimary;
}

void act_change_address(PageCtx& c) {
  // Enter in either field does the same as the button, and `may_send` is asked here with the same
  // arguments as for the button's enabled state.
  if ((c.clicked(kSlotPrimary) || c.entered_in(kSlotAddress) || c.entered_in(kSlotPassword)) &&
      c.may_send(RequestKind::ChangeEmail, true)) {
    std::optional<std::string> address = check_address(c.s.new_address);
    if (!address && c.a.account && same_address(ov_base::trim(c.s.new_address), c.a.account->email)) {
      address = "That is already your address.";
    }
    // Both checks are handed over together, so both fields can show a message at once. The call
    // also clears the status line, which is why "Sending…" is set after it.
    if (set_field_errors(c.s, {{FormField::Email, address},
                               {FormField::Password, check_password_present(c.s.password)}})) {
      track(c.a, InFlightKind::ForNothing, RequestKind::ChangeEmail,
            change_email(c.a.api, c.s.new_address, c.s.password));
      c.s.status = StatusLine::note("Sending…");
    }
  }
  if (auto answer = c.answer(RequestKind::ChangeEmail)) {
    if (answer->error) {
      show_api_error(c.s, *answer->error, RequestKind::ChangeEmail, c.now);
    } else {
      c.form_done();
      // The notice is made from `new_address`, so the field may be emptied only after this. On a
      // refusal the text stays in the field for the player to correct.
      c.s.notice = fmt::format("We’ve mailed a link to {}. Your address changes when you press it (it works for 48 "
                               "hours).",
                               ov_base::trim(c.s.new_address));
      c.s.new_address.clear();
      c.go(Action::Back);
    }
  }
}

// Page 16.

std::optional<Slot> build_change_password(tree::Builder& b, PageCtx& c) {
  para(b, c, "Your other devices are signed out when it changes; this one stays signed in.", kBodyColour);
  c.hit(kSlotCurrent,
        secret_field(b, c, "current", "Current password", c.s.current_password, FormField::CurrentPassword));
  c.hit(kSlotPassword, secret_field(b, c, "password", "New password", c.s.password, FormField::Password));
  // Worked out anew each frame from the text typed so far, and given the account's address as
  // well, as `password_problem` is on sending. Only the easy-to-guess level is shown in the error
  // colour.
  const PasswordStrength strength = password_strength(c.s.password, account_email(c));
  para(b, c, strength.text, strength.level == PasswordStrength::EasyToGuess ? kErrorColour : kMutedColour, 13);
  status_line(b, c.s.status);
  primary(b, c, "Change password", !c.busy(RequestKind::ChangePassword));
  footer(b, c, "Back");
  return kSlotPrimary;
}

void act_change_password(PageCtx& c) {
  if ((c.clicked(kSlotPrimary) || c.entered_in(kSlotCurrent) || c.entered_in(kSlotPassword)) &&
      c.may_send(RequestKind::ChangePassword, false)) {
    std::optional<std::string> fresh = password_problem(c.s.password, account_email(c));
    // Reached only when the new password has no other problem. The comparison is between the two
    // typed fields, so whether the current password is right is left to the answer. The check for
    // empty keeps two blank fields from being called the same password.
    if (!fresh && !c.s.password.empty() && c.s.password == c.s.current_password) {
      fresh = "That’s the password you have now. Choose a new one.";
    }
    if (set_field_errors(c.s, {{FormField::CurrentPassword, check_password_present(c.s.current_password)},
                               {FormField::Password, fresh}})) {
      track(c.a, InFlightKind::ForNothing, RequestKind::ChangePassword,
            change_password(c.a.api, c.s.current_password, c.s.password));
      c.s.status = StatusLine::note("Changing…");
    }
  }
  if (auto answer = c.answer(RequestKind::ChangePassword)) {
    if (answer->error) {
      show_api_error(c.s, *answer->error, RequestKind::ChangePassword, c.now);
    } else {
      // Empties both password fields once the change has succeeded; the notice and the step back
      // follow.
      c.form_done();
      c.s.notice = "Your password is changed. Your other devices are signed out.";
      c.go(Action::Back);
    }
  }
}

// Page 17.

namespace {

// The items of what goes with the account, from the account's current lists.
std::vector<std::string> deletion_items(const Account& a) {
  // Builds the list in a fixed order: sign-in data, knights, owned worlds, places in others'
  // worlds, results. A list that isn't there differs from an empty one: without `knights` the text
  // says "All your knights", with an empty list it says there are none.
  std::vector<std::string> items = {"Your email address, your password, and your sign-in on every device."};
  if (!a.knights) {
    items.emplace_back("All your knights, with everything they carry and their places on the leaderboards.");
  } else if (a.knights->empty()) {
    items.emplace_back("You have no knights yet.");
  } else {
    std::vector<std::string> names;
    for (const KnightRecord& k : *a.knights) names.push_back(fmt::format("{} (level {})", k.name, k.level));
    // One knight Ada of level 3 gives "Your knight, Ada (level 3), with everything they carry
    // ..."; with two, the sentence begins "Your 2 knights, ".
    items.push_back(fmt::format("Your {}, {}, with everything they carry and their places on the leaderboards.",
                                knight_count(a.knights->size(), "knight", "knights"), list_words(names)));
  }
  // Without the lists a general sentence still warns about the worlds. With them each owned world
  // gets its own item, and a player who owns none gets no item about it.
  if (!a.worlds) {
    items.emplace_back("The worlds you own. Anyone you made a member loses them too.");
  } else {
    for (const WorldRecord& w : a.worlds->owned) {
      // Zero, one and several members each need their own wording: a count of 3 gives "Its 3
      // members lose it too."
      if (w.memberCount == 0) {
        items.push_back(fmt::format("Your world {}.", w.name));
      } else if (w.memberCount == 1) {
        items.push_back(fmt::format("Your world {}. Its member loses it too.", w.name));
      } else {
        items.push_back(fmt::format("Your world {}. Its {} members lose it too.", w.name, w.memberCount));
      }
    }
    // An empty list would leave a gap where the names belong, so the item is left out.
    if (!a.worlds->member.empty()) {
      std::vector<std::string> names;
      for (const WorldRecord& w : a.worlds->member) names.push_back(w.name);
      items.push_back(fmt::format("Your places in {}, other players’ {}.", list_words(names),
                                  a.worlds->member.size() == 1 ? "world" : "worlds"));
    }
  }
  items.emplace_back("Your results for the leaderboards.");
  return items;
}

}  // namespace

std::optional<Slot> build_delete(tree::Builder& b, PageCtx& c) {
  para(b, c, "This can’t be undone. At once and for good, these go:", kErrorColour);
  // Made again every frame, so the general sentences give way to names once the account's lists
  // are there.
  const std::vector<std::string> items = deletion_items(c.a);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string text = fmt::format("• {}", items[i]);
    b.para(text, 14, kBodyColour, c.text_width);
    // The items are built in a loop, so each gets a key from its index to tell it from its
    // siblings. This has to follow `b.para` directly, since `last_node` is whatever was built
    // last.
    b.last_node().key = tree::index_key(b.key, i);
  }
  para(b, c,
       "The moderators’ record of past games (names, kills and times, kept for a year) stays, no longer tied to your "
       "knights.",
       kMutedColour, 13);
  c.hit(kSlotPassword, secret_field(b, c, "password", "Your password, to be sure it’s you", c.s.password,
                                    FormField::Password));
  status_line(b, c.s.status);
  c.hit(kSlotLeave, button(b, "keep", "Keep my account", 1));
  c.hit(kSlotPrimary, button(b, "submit", "Delete it for good", 0, !c.busy(RequestKind::DeleteAccount)));
  // The slot handed back is the one that keeps the account, not the one that deletes it, unlike
  // the other forms here, which return their submit button.
  return kSlotLeave;
}

void act_delete(PageCtx& c) {
  // The order of the conditions matters: `set_field_errors` rewrites the messages and clears the
  // status line, so it may run only after a real attempt to send. An empty password ends here with
  // a message under the field.
  if ((c.clicked(kSlotPrimary) || c.entered_in(kSlotPassword)) && c.may_send(RequestKind::DeleteAccount, false) &&
      set_field_errors(c.s, {{FormField::Password, check_password_present(c.s.password)}})) {
    track(c.a, InFlightKind::ForNothing, RequestKind::DeleteAccount, delete_account(c.a.api, c.s.password));
    c.s.status = StatusLine::note("Deleting…");
  }
  if (auto answer = c.answer(RequestKind::DeleteAccount)) {
    if (answer->error) {
      show_api_error(c.s, *answer->error, RequestKind::DeleteAccount, c.now);
    } else {
      c.form_done();
      c.s.notice = "Your account is deleted.";
      // This page is opened from "Your account", so a single step back would land on the page of
      // an account that no longer exists.
      c.go(Action::BackTwice);
    }
  }
}

}  // namespace ov_app::account

/*
 * Runs one account page for one frame. `account_screen` builds the widgets through `build_page`,
 * which notes their keys by slot in `screen.hits`, then applies the input, copies typed text and
 * ticks into the screen's state, and lets `act_page` respond. The event readers of `PageCtx`
 * compare those keys with the tree's events, so they mean something only after the build and the
 * input. What outlasts a frame is in `AccountScreen` and `Account`, which the functions for
 * entering and leaving pages reset in part.
 */
#include "ov_app/account/pages.hpp"

#include "ov_app/account/pages_frame.hpp"
#include "ov_app/account/rules.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/ui/kit_form.hpp"
#include "ov_app/ui/back_footer.hpp"
#include "ov_base/fatal.hpp"

#include <algorithm>
#include <cctype>

namespace ov_app::account {
namespace {

namespace tree = ui::tree;

// Takes the account pages to be one unbroken run of numbers; the switches below stop the program
// on a number they do not know.
bool is_account_page(AccountPage page) { return page >= kSignInPage && page <= kImportPage; }

}  // namespace

// The frame's event readers.

bool PageCtx::clicked(std::size_t slot) const {
  // A slot is empty when its widget was not built this frame, and then nothing counts as a click
  // on it.
  if (!s.hits[slot]) return false;
  return std::any_of(tree.events.begin(), tree.events.end(), [&](const tree::UiEvent& e) {
    return e.key == *s.hits[slot] && e.kind == tree::EventKind::Activated;
  });
}

bool PageCtx::entered_in(std::size_t slot) const {
  if (!s.hits[slot]) return false;
  return std::any_of(tree.events.begin(), tree.events.end(), [&](const tree::UiEvent& e) {
    return e.key == *s.hits[slot] && e.kind == tree::EventKind::EnterInField;
  });
}

// The new state of a tick box, or nothing when it was not toggled, so that callers can tell
// "turned off" from "untouched".
std::optional<bool> PageCtx::toggled(std::size_t slot) const {
  if (!s.hits[slot]) return std::nullopt;
  for (const tree::UiEvent& e : tree.events) {
    if (e.key == *s.hits[slot] && e.kind == tree::EventKind::Toggled) return e.on;
  }
  return std::nullopt;
}

bool PageCtx::busy(RequestKind kind) const {
  return std::any_of(a.in_flight.begin(), a.in_flight.end(), [kind](const InFlight& f) { return f.kind == kind; });
}

// The first error recorded for the field is the one shown.
std::optional<std::string_view> PageCtx::hint(FormField field) const {
  for (const FieldError& e : s.field_errors) {
    if (e.field == field) return e.message;
  }
  return std::nullopt;
}

// Wipes the passwords and every message once a form has gone through, but keeps the address.
void PageCtx::form_done() {
  s.show_password = false;
  s.password.clear();
  s.current_password.clear();
  s.field_errors.clear();
  s.status = {};
}

// Element helpers.

void para(tree::Builder& b, const PageCtx& c, std::string_view text, std::uint32_t colour, float size) {
  b.para(text, size, colour, c.text_width);
}

// Returns the key without noting it in a slot, so a caller that wants the clicks has to record it
// itself.
std::uint64_t button(tree::Builder& b, std::string_view name, std::string_view label, std::uint8_t style,
                     bool enabled) {
  const std::uint8_t flags = b.flags;
  // The builder's flags apply to whatever is built next, so they are cleared for this one widget
  // and then put back; otherwise the widgets after it would be disabled too.
  if (!enabled) b.flags = 0;
  const std::uint64_t key = b.confirm_button(name, label, "", style);
  b.flags = flags;
  return key;
}

std::uint64_t address_field(tree::Builder& b, PageCtx& c, std::string_view label, std::string_view text) {
  const std::uint64_t key = ui::kit::labelled_field(b, "email", label, text, kExampleAddress, false, 254,
                                                    c.hint(FormField::Email));
  c.hit(kSlotAddress, key);
  return key;
}

// Leaves the slot to the caller, unlike `address_field`, since the name and field vary from page
// to page.
std::uint64_t secret_field(tree::Builder& b, PageCtx& c, std::string_view name, std::string_view label,
                           std::string_view text, FormField field) {
  return ui::kit::labelled_field(b, name, label, text, "", true, kMaxPasswordLength, c.hint(field));
}

void password_with_toggle(tree::Builder& b, PageCtx& c) {
  const ui::kit::PasswordKeys keys = ui::kit::password_field(b, c.s.password, c.s.show_password,
                                                             c.hint(FormField::Password));
  c.hit(kSlotPassword, keys.field);
  c.hit(kSlotShow, keys.toggle);
}

void remember_tick(tree::Builder& b, PageCtx& c) {
  // Shows the account's own setting; `account_screen` stores only the ticks for age and terms, so
  // a toggle here has to be handled by the page's actions.
  c.hit(kSlotRemember, ui::kit::tick_box(b, "remember", "Stay signed in", c.a.stay_signed_in, std::nullopt));
}

void primary(tree::Builder& b, PageCtx& c, std::string_view label, bool enabled) {
  const std::uint8_t flags = b.flags;
  if (!enabled) b.flags = 0;
  c.hit(kSlotPrimary, ui::kit::primary_button(b, label));
  b.flags = flags;
}

void footer(tree::Builder& b, PageCtx& c, std::string_view label) {
  c.hit(kSlotLeave, ui::screens::back_footer(b, label));
}

// The pages by number.

std::string_view title_of(const PageCtx& c, AccountPage page) {
  switch (page) {
    case kSignInPage: return "Sign in";
    case kSignUpPage: return "Create account";
    // The same page changes its title once a reset mail has been asked for; entering the page
    // again clears that.
    case kForgotPage: return c.s.reset_sent_to ? "Check your mail" : "Forgotten password";
    case kNewPasswordPage: return "Choose a new password";
    case kConfirmPage: return c.s.new_address_link ? "Confirm your new address" : "Confirm your address";
    case kAccountPage: return "Your account";
    case kChangeAddressPage: return "Change address";
    case kChangePasswordPage: return "Change password";
    case kDeletePage: return "Delete your account";
    case kImportPage: return "Import them?";
    default: ov_base::fatal("account pages: a title asked for a page that is not one");
  }
}

// Returns the slot that should have the default focus, or nothing when the page names none.
std::optional<Slot> build_page(tree::Builder& b, PageCtx& c, AccountPage page) {
  switch (page) {
    case kSignInPage: return build_sign_in(b, c);
    case kSignUpPage: return build_sign_up(b, c);
    case kForgotPage: return build_forgot(b, c);
    case kNewPasswordPage: return build_new_password(b, c);
    case kConfirmPage: return build_confirm(b, c);
    case kAccountPage: return build_account(b, c);
    case kChangeAddressPage: return build_change_address(b, c);
    case kChangePasswordPage: return build_change_password(b, c);
    case kDeletePage: return build_delete(b, c);
    case kImportPage: return build_import(b, c);
    default: ov_base::fatal("account pages: a build asked for a page that is not one");
  }
}

void act_page(PageCtx& c, AccountPage page) {
  switch (page) {
    case kSignInPage: return act_sign_in(c);
    case kSignUpPage: return act_sign_up(c);
    case kForgotPage: return act_forgot(c);
    case kNewPasswordPage: return act_new_password(c);
    case kConfirmPage: return act_confirm(c);
    case kAccountPage: return act_account(c);
    case kChangeAddressPage: return act_change_address(c);
    case kChangePasswordPage: return act_change_password(c);
    case kDeletePage: return act_delete(c);
    case kImportPage: return act_import(c);
    default: ov_base::fatal("account pages: actions asked for a page that is not one");
  }
}

void account_screen(AccountScreen& screen, AccountPage page, tree::UiTree& tree, const PageFrame& frame,
                    Account& account, const LocalSaves& local, const SiteLinks& links, NavRequest& nav) {
  // Cleared even when the page is not an account page, so that keys from an earlier frame cannot
  // match new events.
  screen.hits = {};
  if (!is_account_page(page)) return;
  const float w = frame.size[0], h = frame.size[1];
  const bool short_screen = h <= 480;
  // A height of 900 gives a margin of 72, and from 1000 upwards it stays at 80.
  const float pad = short_screen ? 8.0f : std::clamp(h * 0.08f, 16.0f, 80.0f);
  PageCtx c{screen, account, local, links, nav, tree, std::max(frame.now_ms, 0.0), w, h, 0};
  const float column_width = std::min(w - 32, 480.0f);
  // Takes off the column's inner padding on both sides, so 24 and 48 must stay twice the 12 and 24
  // of `inner` below. A wide window has a column of 480 and leaves 420 for text.
  c.text_width = column_width - (c.narrow() ? 24.0f : 48.0f) - 12;

  tree::UiStyle window;
  window.pad_left = window.pad_right = window.pad_top = window.pad_bottom = pad;
  window.cross = tree::Align::Center;
  window.panel = 3;
  tree::Builder b = tree.begin(frame.size, window);

  tree::UiStyle page_style;
  const float inner = c.narrow() ? 12.0f : 24.0f;
  page_style.pad_left = page_style.pad_right = page_style.pad_top = page_style.pad_bottom = inner;
  page_style.spacing = 8;
  page_style.panel = 1;
  const std::uint64_t acct = tree::named_key(b.key, "acct");
  const std::uint32_t acct_index = b.push(acct, tree::NodeKind::Box, page_style);
  b.last_node().width = tree::SizeRule::fixed(column_width);
  b.last_node().height = tree::SizeRule::at_most(h - pad - (short_screen ? 8.0f : 16.0f));
  const auto outer = b.enter(acct_index, acct);
  b.push(tree::named_key(b.key, "title"), tree::NodeKind::Heading,
         tree::HeadingData{short_screen ? 24.0f : 34.0f, tree.append_text(title_of(c, page))});
  tree::UiStyle body_style;
  body_style.spacing = 8;
  const std::uint64_t body = tree::named_key(b.key, "body");
  const std::uint32_t body_index = b.push(body, tree::NodeKind::Box, body_style);
  b.fill();
  const auto inside = b.enter(body_index, body);
  const std::optional<Slot> main = build_page(b, c, page);
  // The boxes are left in the reverse order of entering them, the body before the column around
  // it.
  b.leave(inside, body_index);
  b.leave(outer, acct_index);
  // The slot may be named without its widget having been built, hence the second test.
  if (main && screen.hits[*main]) tree.default_focus = *screen.hits[*main];

  // Happens once per visit, on the first frame that has widgets to focus. The first of the three
  // fields that exists gets the focus; with touch the flag is used up and the focus stays where it
  // was.
  if (screen.entered) {
    screen.entered = false;
    if (!frame.touch) {
      for (const Slot slot : {kSlotAddress, kSlotCurrent, kSlotPassword}) {
        if (screen.hits[slot]) {
          tree.focus = *screen.hits[slot];
          break;
        }
      }
    }
  }

  // Has to come after the build, which sets the keys and the focus, and before the code below that
  // looks through the events.
  ui::handle_input(tree, frame.input);

  // Copies the text before `act_page` runs, so that a form sent in this same frame uses what was
  // just typed.
  for (const tree::UiEvent& e : tree.events) {
    if (e.kind != tree::EventKind::TextSubmitted) continue;
    const std::string_view typed = ui::field_text(tree, e.key);
    if (screen.hits[kSlotAddress] == e.key) {
      (page == kChangeAddressPage ? screen.new_address : screen.email) = typed;
    } else if (screen.hits[kSlotPassword] == e.key) {
      screen.password = typed;
    } else if (screen.hits[kSlotCurrent] == e.key) {
      screen.current_password = typed;
    }
  }
  if (const auto v = c.toggled(kSlotAge)) screen.age_ticked = *v;
  if (const auto v = c.toggled(kSlotTerms)) screen.terms_ticked = *v;

  act_page(c, page);
  // An action of the page goes first: the footer leads back only when no other destination was
  // chosen this frame.
  if (c.clicked(kSlotLeave) && !c.nav_chosen()) c.go(NavRequest::Action::Back);
}

void enter_account_page(AccountScreen& screen, AccountPage page, Account& account) {
  screen.field_errors.clear();
  screen.status = {};
  screen.entered = true;
  // Takes and drops the answers that are waiting, so that one meant for an earlier page is not
  // shown on this one. The loop ends at `BoardsChoice`, so a request kind added after it would be
  // missed.
  for (std::uint8_t kind = 0; kind <= static_cast<std::uint8_t>(RequestKind::BoardsChoice); ++kind) {
    take_answer(account, static_cast<RequestKind>(kind));
  }
  if (page == kImportPage) {
    // Each visit starts with everything picked and the import's progress at zero.
    screen.knight_picks.fill(true);
    screen.world_picks.fill(true);
    screen.import_expected = 0;
    // Asks for a check of the account only when its knights are not known yet.
    screen.import_done = 0;
  } else if (page == kDeletePage && !account.knights) {
    check(account);
  } else if (page == kForgotPage) {
    screen.reset_sent_to.reset();
  }
}

// Passwords are cleared on the way out, not on entering, so they survive a change of page that
// does not call this.
void leave_account_pages(AccountScreen& screen) {
  screen.show_password = false;
  screen.password.clear();
  screen.current_password.clear();
  screen.field_errors.clear();
  screen.status = {};
}

// Replaces all earlier errors and the status line with the checks that carry a message, in their
// given order. Returns true when there are none, which means the form may be sent.
bool set_field_errors(AccountScreen& screen,
                      const std::vector<std::pair<FormField, std::optional<std::string>>>& checks) {
  std::vector<FieldError> errors;
  for (const auto& [field, message] : checks) {
    if (message) errors.push_back({field, *message});
  }
  screen.field_errors = std::move(errors);
  screen.status = {};
  return screen.field_errors.empty();
}

void show_api_error(AccountScreen& screen, const ApiError& error, RequestKind action, double now_ms) {
  const double now = std::max(now_ms, 0.0);
  ApiMessage message = api_error_message(error, action, now);
  // The wait comes in seconds and the clock runs in milliseconds: at 5000 with a retry of 30, the
  // wait lasts until 35000.
  if (message.retry) screen.wait_until = now + *message.retry * 1000;
  // An error shows in one place only, either the status line or next to its field, and the other
  // is cleared.
  if (message.field == FormField::None) {
    screen.status = StatusLine::error(std::move(message.text));
    screen.field_errors.clear();
  } else {
    screen.field_errors = {{message.field, std::move(message.text)}};
    screen.status = {};
  }
}

std::string_view sign_up_locale(const std::optional<std::string_view>& lang) {
  if (!lang || lang->size() < 2) return "en";
  // The cast to unsigned char is needed because `std::tolower` is undefined for negative values,
  // which a plain char can hold.
  const auto lower = [](char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); };
  // Only the first two letters count, in either case, so "FR" and "fr-CA" both give "fr";
  // everything else gives "en".
  return lower((*lang)[0]) == 'f' && lower((*lang)[1]) == 'r' ? "fr" : "en";
}

// True only after a sign-in during this run, for an account whose id is not yet among those
// offered, and with something to bring over. The check for a present account has to come before
// its id is read.
bool offers_import(const Account& account, const LocalSaves& local) {
  if (!account.signed_in_this_run || account.offered_read || !account.account) return false;
  if (std::find(account.offered.begin(), account.offered.end(), account.account->id) != account.offered.end()) {
    return false;
  }
  // Any knight is enough, but a world counts only when it is marked importable.
  return !local.knights.empty() ||
         std::any_of(local.worlds.begin(), local.worlds.end(), [](const LocalWorld& w) { return w.importable; });
}

}  // namespace ov_app::account

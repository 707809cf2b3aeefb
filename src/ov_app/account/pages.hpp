// This file defines the account pages of the front-end menus: sign in (9), create account (10), the forgotten
// password (11), a new password from a mailed link (12), confirming an address (13), "Your account" (14),
// change address (15), change password (16), delete the account (17) and the import of this device's knights
// and worlds (18). The menus keep the page stack; while its top is one of these pages they call
// `account_screen` once a frame, which builds the page as a fresh tree, lets it take the frame's input, queues
// the requests the player asked for, takes the answers of the page's own requests and hands back a
// `NavRequest` that the menus carry out.
//
//   AccountScreen screen;                    // kept by the menus between frames
//   NavRequest nav;                          // zeroed every frame
//   account_frame(account);                  // the account poll, earlier in the frame
//   account_screen(screen, page, tree, input, {w, h}, account, local, links, nav);
//
// Safe forms: the password fields' texts live only in `AccountScreen` (never logged) and are emptied by the
// form-done step and by `leave_account_pages`; a page never sends a second request of a kind that is still in
// flight. The pages' own words are the system's texts and are tested word for word.
#pragma once

#include "ov_app/account/errors.hpp"
#include "ov_app/account/pages_rules.hpp"
#include "ov_app/account/state.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_sim/options.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::account {

// A page number of the menus' stack; the account pages are 9 to 18.
using AccountPage = std::uint8_t;
inline constexpr AccountPage kPlayPage = 1;
inline constexpr AccountPage kCreatorPage = 2;
inline constexpr AccountPage kSignInPage = 9;
inline constexpr AccountPage kSignUpPage = 10;
inline constexpr AccountPage kForgotPage = 11;
inline constexpr AccountPage kNewPasswordPage = 12;
inline constexpr AccountPage kConfirmPage = 13;
inline constexpr AccountPage kAccountPage = 14;
inline constexpr AccountPage kChangeAddressPage = 15;
inline constexpr AccountPage kChangePasswordPage = 16;
inline constexpr AccountPage kDeletePage = 17;
inline constexpr AccountPage kImportPage = 18;

// What a page asks the menus to do with their stack.
struct NavRequest {
  enum class Action : std::uint8_t { None = 0, Back = 1, Open = 2, Replace = 3, BackTwice = 4 };
  Action action = Action::None;
  AccountPage page = 0;  // for Open and Replace
  friend bool operator==(const NavRequest&, const NavRequest&) = default;
};

// A message under a form field.
struct FieldError {
  FormField field = FormField::None;
  std::string message;
  friend bool operator==(const FieldError&, const FieldError&) = default;
};

// The hit slots' numbers (what each slot holds this frame).
enum Slot : std::uint8_t {
  kSlotAddress = 0, kSlotPassword = 1, kSlotShow = 2, kSlotCurrent = 3, kSlotRemember = 4, kSlotAge = 5,
  kSlotTerms = 6, kSlotPrimary = 7, kSlotSecond = 8, kSlotBackToSignIn = 9, kSlotForgot = 10, kSlotOther = 11,
  kSlotBoards = 12, kSlotTermsLink = 13, kSlotPrivacyLink = 14, kSlotChangeAddress = 15, kSlotChangePassword = 16,
  kSlotCancelChange = 17, kSlotResend = 18, kSlotSignOut = 19, kSlotEverywhere = 20, kSlotDelete = 21,
  kSlotKnightTick = 22, kSlotWorldTick = 27, kSlotLeave = 30,
};
inline constexpr std::size_t kSlotCount = 31;

// The pages' state, kept by the menus between frames and visits.
struct AccountScreen {
  std::array<std::optional<std::uint64_t>, kSlotCount> hits{};  // emptied every frame
  StatusLine status;
  std::string email;
  std::string password;          // the (new) password field
  std::string current_password;  // page 16
  std::string new_address;       // page 15
  std::vector<FieldError> field_errors;
  std::string link_token;  // of the mailed link that opened page 12 or 13
  std::optional<std::string> notice;
  std::optional<std::string> reset_sent_to;
  bool link_ok = false;
  std::optional<std::string> link_result;
  double wait_until = 0;  // ms since 1970
  std::uint64_t import_expected = 0;
  std::uint64_t import_done = 0;
  bool age_ticked = false;
  bool terms_ticked = false;
  bool show_password = false;
  bool new_address_link = false;
  std::array<bool, 5> knight_picks{};
  std::array<bool, 3> world_picks{};
  bool entered = false;
  bool restart_creator = false;
};

// The knights and worlds kept on this device, handed in by the menus.
struct LocalKnight {
  std::string name;
  std::string looks_code;  // `ov_rules::looks_code_str` of its looks
};
struct LocalWorld {
  std::string name;
  ov_sim::WorldOptions options;
  bool importable = false;
};
struct LocalSaves {
  std::vector<LocalKnight> knights;
  std::vector<LocalWorld> worlds;
};

// The pages' way to the maker's site: its address and the opener of a web page (the game passes
// `ov_platform::open_url`; tests record).
struct SiteLinks {
  std::string site;
  std::function<void(std::string_view)> open;
};

// The frame's surroundings: the clock (ms since 1970; the game's `ov_platform::now_ms`) and the input method
// for which the first field does not take focus.
struct PageFrame {
  const ui::UiInput& input;
  std::array<float, 2> size{};
  double now_ms = 0;
  bool touch = false;  // the player's input method is touch: no automatic focus
};

// One frame of the account page `page` (see the file comment). Any other page number only empties the slots.
void account_screen(AccountScreen& screen, AccountPage page, ui::tree::UiTree& tree, const PageFrame& frame,
                    Account& account, const LocalSaves& local, const SiteLinks& links, NavRequest& nav);

// What the menus do when an account page becomes the top page (a different one than before).
void enter_account_page(AccountScreen& screen, AccountPage page, Account& account);
// What the menus do when the account pages give way to another page: passwords emptied, messages cleared.
void leave_account_pages(AccountScreen& screen);

// Replaces `field_errors` by the checks that carry a message and clears the status line; true when clean.
bool set_field_errors(AccountScreen& screen, const std::vector<std::pair<FormField, std::optional<std::string>>>& checks);

// Words a refusal for `action` at `now_ms` into the page: a field message, or the status line.
void show_api_error(AccountScreen& screen, const ApiError& error, RequestKind action, double now_ms);

// The locale sent with a new account: "fr" when `lang` (the environment's LANG, when set) lowered begins with
// "fr", else "en".
std::string_view sign_up_locale(const std::optional<std::string_view>& lang);

// Whether signing in or making an account goes on to the import page.
bool offers_import(const Account& account, const LocalSaves& local);

}  // namespace ov_app::account

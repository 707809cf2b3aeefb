/*
 * Drives the new-world form frame by frame and checks the rules, messages and navigation that come
 * out. `WorldFormRun` builds a tree holding just the name field, lays the wanted events in it and
 * calls `new_world_form`; the form and the account live on between frames, so a test reads as a
 * run of user actions. Sending takes two calls a round: `account_frame` collects a finished
 * request's answer, and the form's next frame takes it. The last two tests follow a made world's
 * rules into the account and, through a scratch folder, into later account records.
 */
#include "ov_app/account/play_new_world.hpp"

#include "ov_app/account/options_text.hpp"
#include "ov_app/account/play.hpp"
#include "ov_host/account/account_service.hpp"
#include "ov_app/testing/account_service_held.hpp"
#include "ov_platform/internal/thread.hpp"
#include "ov_platform/storage/native.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>

namespace ov_app::account {
namespace {

namespace tree = ui::tree;
using tree::EventKind;
using tree::UiEvent;

// Distinct keys for the form's controls.
NewWorldIds world_ids() {
  // The keys run up from 100 in the order listed, so the name is 100, the preset 101 and back 120.
  // Distinct keys matter because events are matched to controls by key. The loop writes through
  // pointers into `ids`, so a control added to `NewWorldIds` but not to this list would keep the
  // key 0.
  NewWorldIds ids;
  std::uint64_t next = 100;
  for (std::uint64_t* key : {&ids.name, &ids.preset, &ids.fun_mode, &ids.details, &ids.section, &ids.enemy_health,
                             &ids.enemy_damage, &ids.density, &ids.comeback, &ids.sword, &ids.bow, &ids.magic,
                             &ids.mana_regen, &ids.health_regen, &ids.horses, &ids.time_of_day, &ids.day_length,
                             &ids.weather, &ids.defaults, &ids.create, &ids.back}) {
    *key = next++;
  }
  return ids;
}

struct WorldFormRun {
  NewWorldIds ids = world_ids();
  NewWorldForm form = fresh_new_world_form();
  tree::UiTree tree;
  Account account;
  NavRequest nav;
  // Starts at a value other than 0 so that a test can see the form set it.
  std::uint8_t command = 9;

  // One frame whose tree reported `events`, its name field holding `edited`.
  void frame(std::vector<UiEvent> events, std::string_view edited = {}) {
    // The name field is built anew with `edited` as its text, as the form reads typed text from
    // the tree. When `edited` is left out the field is empty, yet a name taken in an earlier frame
    // stays in the form.
    tree::Builder b = tree.begin({640, 480}, tree::UiStyle{});
    b.push(ids.name, tree::NodeKind::TextField, tree::TextFieldData{false, 40, tree.append_text(edited), {}});
    tree.events = std::move(events);
    // Emptied first, so that a navigation request found afterwards was made by this very frame.
    nav = {};
    new_world_form(command, form, tree, ids, account, nav, NavRequest::Action::Replace, 0);
  }
  // An event holds its key, its kind, the on/off state, the slider's value and the choice's index,
  // in that order; each helper fills the one its control uses.
  void choose(std::uint64_t key, std::uint64_t index) { frame({{key, EventKind::ChoiceChanged, false, 0, index}}); }
  void slide(std::uint64_t key, float value) { frame({{key, EventKind::SliderChanged, false, value, 0}}); }
  void toggle(std::uint64_t key, bool on) { frame({{key, EventKind::Toggled, on, 0, 0}}); }
  void click(std::uint64_t key) { frame({{key, EventKind::Activated}}); }
};

TEST(NewWorldFormTest, PresetsAndTheirRulesStayConsistent) {
  WorldFormRun r;
  EXPECT_EQ(r.form.options.preset, ov_sim::Preset::Normal);
  r.choose(r.ids.preset, 2);
  EXPECT_EQ(r.command, 0);
  EXPECT_EQ(r.form.options.preset, ov_sim::Preset::Hard);
  EXPECT_EQ(r.form.options.enemyDamage, 140u);
  // One point off hard's enemy health of 130 is enough for custom, and moving back to 130 gives
  // hard again: the preset is recognised from the rules, not remembered from the pick.
  r.slide(r.ids.enemy_health, 131);
  EXPECT_EQ(r.form.options.preset, ov_sim::Preset::Custom);
  r.slide(r.ids.enemy_health, 130);
  EXPECT_EQ(r.form.options.preset, ov_sim::Preset::Hard);
  r.choose(r.ids.preset, 3);
  r.choose(r.ids.density, 1);
  EXPECT_EQ(r.form.options.preset, ov_sim::Preset::Custom);
  r.choose(r.ids.preset, 9);  // past the presets: brutal
  EXPECT_EQ(r.form.chosen_preset, 3);
  EXPECT_EQ(r.form.options.preset, ov_sim::Preset::Brutal);

  struct Slide {
    float value;
    std::uint32_t stored;
  };
  // Slider values are rounded to the nearest whole number and held within 32 bits: 99.5 becomes
  // 100, 99.4 becomes 99, -3 stops at 0 and 1e12 at 0xFFFFFFFF. Casting a negative or too large
  // float straight to an unsigned integer would be undefined.
  for (const Slide s : {Slide{99.5f, 100}, Slide{99.4f, 99}, Slide{-3, 0}, Slide{1e12f, 0xFFFFFFFFu}}) {
    r.slide(r.ids.mana_regen, s.value);
    EXPECT_EQ(r.form.options.manaRegen, s.stored) << s.value;
  }
  // Of two moves of one slider in a frame the last counts.
  r.frame({{r.ids.enemy_damage, EventKind::SliderChanged, false, 50, 0},
           {r.ids.enemy_damage, EventKind::SliderChanged, false, 70, 0}});
  EXPECT_EQ(r.form.options.enemyDamage, 70u);
}

TEST(NewWorldFormTest, OneWeaponStaysAndDefaultsKeepFunModeAndTheChoice) {
  WorldFormRun r;
  r.toggle(r.ids.sword, false);
  r.toggle(r.ids.bow, false);
  // Sword and bow are off by now, so the toggle that would take away the last weapon has no
  // effect.
  r.toggle(r.ids.magic, false);
  EXPECT_FALSE(r.form.options.sword);
  EXPECT_FALSE(r.form.options.bow);
  EXPECT_TRUE(r.form.options.magic);
  r.choose(r.ids.fun_mode, 0);
  r.choose(r.ids.preset, 0);
  // Moves the rules away from easy, whose enemy health is 75, so that the defaults have something
  // to undo.
  r.slide(r.ids.enemy_health, 180);
  // An index is not stored unchecked: 7 comes out as climate 2.
  r.choose(r.ids.weather, 7);
  EXPECT_EQ(r.form.options.weather, ov_rules::weather::Climate{2});
  r.click(r.ids.details);
  // The defaults are those of the preset last picked, not of the normal one. The slider made the
  // rules custom, but the pick of easy still counts, so enemy health goes from 180 to 75.
  r.click(r.ids.defaults);
  const ov_sim::WorldOptions& o = r.form.options;
  EXPECT_EQ(o.enemyHealth, 75u);
  EXPECT_EQ(o.enemyDamage, 60u);
  EXPECT_EQ(o.bleedOut, 25u);
  EXPECT_EQ(o.reviveHealth, 60u);
  EXPECT_EQ(o.waveGrowth, ov_sim::WaveGrowth::Gentle);
  EXPECT_EQ(o.density, ov_rules::options::Density::Sparse);
  EXPECT_EQ(o.preset, ov_sim::Preset::Easy);
  EXPECT_TRUE(o.sword && o.bow && o.magic);
  EXPECT_FALSE(o.funMode);  // left as chosen
  EXPECT_TRUE(r.form.details);
  EXPECT_EQ(o.weather, ov_rules::weather::Climate::Dynamic);
}

TEST(NewWorldFormTest, TheNameIsCheckedBeforeSendingAndARefusalShowsAtIt) {
  ov_host::serve::TestCa ca;
  ov_host::account::AccountService service(ca);
  auto client = std::make_shared<ov_platform::net::WebClient>(
      ov_platform::net::WebClient::start(service.client_settings()));
  WorldFormRun r;
  r.account.api = Api{service.base(), std::string("no-such-token"), client};
  // Enter in the field is a try at creating the world. The empty name fails the check first, so
  // the message is set and nothing goes in flight.
  r.frame({{r.ids.name, EventKind::EnterInField}});
  EXPECT_EQ(r.form.name_message, check_world_name(""));
  ASSERT_TRUE(r.form.name_message);
  EXPECT_TRUE(r.account.in_flight.empty());
  // While a message shows it follows the typing.
  r.frame({{r.ids.name, EventKind::TextSubmitted}}, "Thornvale");
  EXPECT_EQ(r.form.name_message, std::nullopt);

  service.script("/worlds", ov_host::account::AccountService::error(409, "too_many"));
  r.click(r.ids.create);
  r.click(r.ids.create);  // a second press while the first is in flight
  // One request stands for two presses; otherwise a double click could make two worlds.
  ASSERT_EQ(r.account.in_flight.size(), 1u);
  // The answer comes in its own time, so frames are run until the message shows. `account_frame`
  // goes first in each round because it collects the answer that the form then takes; the message
  // is seen at the start of the next round.
  ov_platform::testing::eventually([&] {
    if (r.form.name_message) return true;
    account_frame(r.account);
    r.frame({});
    return false;
  });
  EXPECT_EQ(r.form.name_message,
            api_error_message(ApiError::code_only("too_many", 409), RequestKind::CreateWorld, 0).text);
  // A refusal leaves the name for another try, even after many frames whose name field was empty.
  EXPECT_EQ(r.form.name, "Thornvale");

  // Made: the form is reset and the play screen comes back.
  r.form.options.enemyHealth = 150;
  // An answer without an error is a success. It is put in the list by hand here, so no second
  // request is needed; the enemy health of 150 set before it lets the reset to 100 be seen.
  r.account.answers.push_back({RequestKind::CreateWorld, std::nullopt});
  r.frame({});
  EXPECT_EQ(r.nav, (NavRequest{NavRequest::Action::Replace, kPlayPage}));
  EXPECT_TRUE(r.form.name.empty());
  EXPECT_EQ(r.form.options, fresh_new_world_form().options);
  EXPECT_EQ(r.form.options.enemyHealth, 100u);
  EXPECT_TRUE(r.form.options.funMode);
  r.click(r.ids.back);
  EXPECT_EQ(r.nav, (NavRequest{NavRequest::Action::Back, 0}));
}

// The world lists carry no rules: the account keeps those of a world made here, by the id the service gave it,
// for a game of that world played on this device; a refused world keeps none.
TEST(NewWorldFormTest, AWorldMadeKeepsItsRulesByItsIdForAGamePlayedHere) {
  ov_host::serve::TestCa ca;
  ov_host::account::AccountService service(ca);
  auto client = std::make_shared<ov_platform::net::WebClient>(
      ov_platform::net::WebClient::start(service.client_settings()));
  WorldFormRun r;
  r.account.api = Api{service.base(), std::string("no-such-token"), client};
  r.frame({{r.ids.name, EventKind::TextSubmitted}}, "Nightfall");
  r.choose(r.ids.time_of_day, 2);
  r.slide(r.ids.enemy_health, 150.0f);
  r.toggle(r.ids.horses, false);
  // Copied before sending, since success resets the form's options and nothing would be left to
  // compare with.
  const ov_sim::WorldOptions chosen = r.form.options;
  ASSERT_EQ(chosen.timeOfDay, ov_sim::TimeOfDay::Night);
  ASSERT_EQ(chosen.enemyHealth, 150u);

  service.script("/worlds", ov_host::account::AccountService::error(409, "too_many"));
  r.click(r.ids.create);
  ov_platform::testing::eventually([&] {
    account_frame(r.account);
    r.frame({});
    return r.form.name_message.has_value();
  });
  EXPECT_TRUE(r.account.world_rules.empty()) << "a refused world keeps no rules";

  service.script("/worlds", ov_host::serve::HttpReply::with(R"({"id":"w-night","name":"Nightfall"})").with_status(201));
  r.click(r.ids.create);
  // Ends on the very frame in which the form took the success: `nav` is emptied by each frame, so
  // one frame more would lose the request.
  ov_platform::testing::eventually([&] {
    account_frame(r.account);
    r.frame({});
    return r.nav.action == NavRequest::Action::Replace;
  });
  // The made world is entered among the owned ones with the id from the service's answer, the same
  // id its rules are looked up by.
  ASSERT_TRUE(r.account.worlds);
  ASSERT_EQ(r.account.worlds->owned.size(), 1u);
  EXPECT_EQ(r.account.worlds->owned[0].id, "w-night");
  const GameChoice choice{.knight_id = "k1", .knight_name = "Kay", .world_id = "w-night", .world_name = "Nightfall"};
  EXPECT_EQ(chosen_world_rules(r.account, choice), chosen);
  EXPECT_EQ(chosen_world_rules(r.account, GameChoice{"k1", "Kay", "w-other", "Elsewhere"}), std::nullopt);
  forget(r.account);
  EXPECT_EQ(chosen_world_rules(r.account, choice), std::nullopt) << "signed out, the rules go with the lists";
}

// The rules of a world made while signed in are kept in the game's own files by the account and the world: a
// fresh account record of the same account (the game started again, and signed in) finds them, another
// account or none finds none, and a world removed takes its rules with it.
TEST(NewWorldFormTest, AWorldMadeKeepsItsRulesInTheGamesFilesForTheAccountInALaterRun) {
  ov_platform::testing::ScratchDir folder;
  const auto storage = ov_platform::storage::Storage::start_with(folder.path(), &ov_platform::internal::start_thread);
  // Holds each request until the test answers it by index, so this test needs no running service.
  const auto sender = std::make_shared<ov_app::testing::HeldSender>();
  const Api api{"https://s.test/api/player", std::string("tok"), sender};
  // Runs the account's frames until `done` holds. The test uses it to wait for the reading and
  // writing of files, whose results are looked at only after a frame has run.
  const auto frames_until = [](Account& account, const auto& done) {
    return ov_platform::testing::eventually([&] {
      account_frame(account);
      return done();
    });
  };
  // Signs in by hand: `emplace` starts a fresh record with just the id. The phase is set too, as a
  // record that is not signed in finds no kept rules.
  const auto signed_in_as = [](Account& account, std::string id) {
    account.account.emplace().id = std::move(id);
    account.phase = AccountPhase::SignedIn;
  };

  WorldFormRun r;
  r.account = start_account(storage, std::nullopt, api);
  ASSERT_TRUE(frames_until(r.account, [&] { return !r.account.kept_rules_read; }));
  signed_in_as(r.account, "account-7");
  r.frame({{r.ids.name, EventKind::TextSubmitted}}, "Nightfall");
  r.choose(r.ids.time_of_day, 2);
  r.slide(r.ids.enemy_health, 150.0f);
  r.toggle(r.ids.horses, false);
  const ov_sim::WorldOptions chosen = r.form.options;
  r.click(r.ids.create);
  ASSERT_EQ(sender->count(), 1u);
  sender->answer(0, 201, R"({"id":"w-night","name":"Nightfall"})");
  // Both conditions are needed: before the answer is taken no write is pending either, so an empty
  // list of writes alone could end the wait too early.
  ASSERT_TRUE(frames_until(r.account, [&] { return r.account.worlds.has_value() && r.account.pending_writes.empty(); }));
  const std::optional<std::string> file = ov_platform::testing::read_text(folder.path() / kKeptRulesFile);
  ASSERT_TRUE(file);
  // After the heading comes a line with the account's id, the world's id and the rules as text.
  // The account's id in the line is what keeps one account from finding another's rules.
  EXPECT_EQ(*file, "ombrevel world rules 1\naccount-7 w-night " + world_options_text(chosen) + "\n");

  const GameChoice choice{.knight_id = "k1", .knight_name = "Kay", .world_id = "w-night", .world_name = "Nightfall"};
  // A second account record over the same folder plays the later run, so the rules it finds can
  // only have come from the file.
  Account later = start_account(storage, std::nullopt, api);
  ASSERT_TRUE(frames_until(later, [&] { return !later.kept_rules_read; }));
  EXPECT_TRUE(later.world_rules.empty()) << "nothing of the earlier run in memory";
  EXPECT_EQ(chosen_world_rules(later, choice), std::nullopt) << "signed out";
  signed_in_as(later, "account-8");
  EXPECT_EQ(chosen_world_rules(later, choice), std::nullopt) << "another account";
  signed_in_as(later, "account-7");
  EXPECT_EQ(chosen_world_rules(later, choice), chosen);
  forget(later);
  signed_in_as(later, "account-7");
  EXPECT_EQ(chosen_world_rules(later, choice), chosen) << "signed out and in again";

  apply_followup(later, Followup{Followup::Form::RemoveWorld, "w-night", ""});
  EXPECT_EQ(chosen_world_rules(later, choice), std::nullopt);
  // The removal has to reach the file before the third record reads it, or that record could still
  // find the old line.
  ASSERT_TRUE(frames_until(later, [&] { return later.pending_writes.empty(); }));
  Account after = start_account(storage, std::nullopt, api);
  ASSERT_TRUE(frames_until(after, [&] { return !after.kept_rules_read; }));
  signed_in_as(after, "account-7");
  EXPECT_EQ(chosen_world_rules(after, choice), std::nullopt) << "removed from the file";
}

}  // namespace
}  // namespace ov_app::account

/*
 * Checks the settings text in both directions: the exact output of to_text, the effect of single
 * lines on read_settings, and a full trip through both. Results are compared as whole strings or
 * whole structs, so an unwanted change in another field or line fails too.
 */
#include "ov_audio/settings.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_audio::settings {
namespace {

// Both device ids are none by default and get no line, which leaves eight of the ten keys.
TEST(AudioSettingsText, DefaultsGiveEightLines) {
  EXPECT_EQ(to_text(AudioSettings{}),
            "master 0.8\neffects 1\nambience 0.7\nmusic 0.5\nvoice 1\nmuted false\nproximity push\nthreshold -42\n");
  EXPECT_EQ(read_settings(""), AudioSettings{});
}

TEST(AudioSettingsText, WritesDevicesModesAndShortestFloats) {
  AudioSettings s;
  s.master = 1.0f;
  s.effects = 0.8f;
  s.ambience = 1.0f;
  s.music = 1.0f;
  s.output = "Speakers (USB)";
  s.proximity = ProximityMode::Open;
  // Outside the range that reading allows, yet written as it stands: only reading clamps, and it
  // would turn this into -10.
  s.threshold = 0.02f;
  EXPECT_EQ(to_text(s), "master 1\neffects 0.8\nambience 1\nmusic 1\nvoice 1\nmuted false\noutput Speakers (USB)\n"
                        "proximity open\nthreshold 0.02\n");
  // The break makes the output line disappear, while the empty but set input still gets its line,
  // with nothing after the space.
  s.output = "a\nb";
  s.input = "";
  s.proximity = ProximityMode::Off;
  s.master = 0.1f;
  s.effects = 1.0f / 3.0f;
  // Small values are written out in plain digits, without an exponent.
  s.ambience = 1e-7f;
  EXPECT_EQ(to_text(s), "master 0.1\neffects 0.33333334\nambience 0.0000001\nmusic 1\nvoice 1\nmuted false\n"
                        "input \nproximity off\nthreshold 0.02\n");
  s.input = "x\ry";
  EXPECT_EQ(to_text(s).find("input"), std::string::npos);
}

TEST(AudioSettingsText, EachLineOnItsOwn) {
  struct Case {
    std::string line;
    AudioSettings expected;
  };
  // Builds the expected settings from the defaults plus one change, so each comparison also proves
  // that the line touched nothing else.
  const auto with = [](auto change) {
    AudioSettings s;
    change(s);
    return s;
  };
  // An entry with {} expects plain defaults, meaning the line is ignored. " master 0.3" is one: it
  // splits at the leading space, so its key is empty.
  const Case cases[] = {
      {"master=0.3", with([](AudioSettings& s) { s.master = 0.3f; })},
      {"master 0.3", with([](AudioSettings& s) { s.master = 0.3f; })},
      {" master 0.3", {}},
      {"master\t0.3", {}},
      {"master = 0.3", {}},
      {"master 2", with([](AudioSettings& s) { s.master = 1.0f; })},
      {"master -1", with([](AudioSettings& s) { s.master = 0.0f; })},
      {"master inf", {}},
      {"master NaN", {}},
      {"master abc", {}},
      {"effects 0.2\nsfx 0.9", with([](AudioSettings& s) { s.effects = 0.9f; })},
      {"sfx 0.9\neffects 0.2", with([](AudioSettings& s) { s.effects = 0.2f; })},
      {"muted True", {}},
      {"muted 1", {}},
      {"muted true", with([](AudioSettings& s) { s.muted = true; })},
      {"threshold -100", with([](AudioSettings& s) { s.threshold = -70.0f; })},
      {"threshold 0", with([](AudioSettings& s) { s.threshold = -10.0f; })},
      {"threshold x", {}},
      {"proximity Open", {}},
      {"proximity open", with([](AudioSettings& s) { s.proximity = ProximityMode::Open; })},
      {"output    ", {}},
      {"output  Speakers (USB)  \r\nMASTER 0.1", with([](AudioSettings& s) { s.output = "Speakers (USB)"; })},
      {"music 0.25\nmusic x", with([](AudioSettings& s) { s.music = 0.25f; })},
  };
  for (const Case& c : cases) EXPECT_EQ(read_settings(c.line), c.expected) << c.line;
  // The "sfx" spelling is accepted when reading but never written.
  EXPECT_EQ(to_text(read_settings("effects 0.2\nsfx 0.9")).find("sfx"), std::string::npos);
}

TEST(AudioSettingsText, RoundTrips) {
  AudioSettings s;
  s.master = 0.123456f;
  s.muted = true;
  // Holds a space of its own, which survives because only the first separator on the line splits
  // it.
  s.input = "sdl:Mic 1";
  s.output = "sdl:Out";
  s.proximity = ProximityMode::Off;
  s.threshold = -55.5f;
  // Exact equality of the floats requires that the written digits read back as the same f32
  // values.
  EXPECT_EQ(read_settings(to_text(s)), s);
}

}  // namespace
}  // namespace ov_audio::settings

// This file defines the small word-builders of talk: a clock time in words ("half past nine"), a shop's
// opening hours ("from half past six till five"), a list of gold and things ("5 gold and 2 things"), and
// a site's description shaped to stand inside a sentence. The trade-talk and keeper systems fill
// conversation lines with them; the play flow and the account pages write item lists.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ov_rules::talk::words {

// The words of the hours one to twelve.
inline constexpr std::array<std::string_view, 12> kHourWords = {"one",   "two",   "three", "four", "five",   "six",
                                                                "seven", "eight", "nine",  "ten",  "eleven", "twelve"};

// A clock time in words, on a 12-hour clock: the hour until a quarter past, "half past" the hour until a
// quarter to, then the next hour ("eleven", "half past eleven", "twelve").
std::string clock_words(double hour);

// Opening hours in words: "from {opening} till {closing}".
std::string hours_words(double opening, double closing);

// The opening hours of a shop kind in words (a smithy open 6.5 to 17.0: "from half past six till five").
// A kind past the shop table stops the program.
std::string shop_hours_words(std::uint8_t shop_kind);

// Gold and a number of things in words: "5 gold", "1 thing", "3 gold and 4 things", "nothing".
std::string list_and(std::uint32_t gold, std::uint32_t things);

// A site's description shaped to stand inside a sentence: its first sentence without closing marks, cut
// to what precedes a ":" when that is long, without the given prefix, at most 110 characters (cut at a
// space, with "…"), and a leading "The", "An" or "A" in lower case.
std::string site_words(std::string_view description, std::string_view prefix);

// The phrase about a landmark that fills a rumour's "about": as `site_words` with the landmark's name as the
// prefix, but a text of more than 105 characters is cut at the last space before its 106th ("…" added).
std::string about_words(std::string_view description, std::string_view name);

// The opening-hours phrase of trade kind `trade_kind` as keepers say it ("from half past six till five"; the
// inn, open 9.0 to 23.4: "from nine till half past eleven"). A kind past the table stops the program.
std::string hours_text(std::uint8_t trade_kind);

// The title a person's role gives the person's label ("the smith" for "smith", "of the watch" for
// "watchman"); the role text is compared exactly. A merchant is "a merchant ({trade word})" and a craftsman
// "a {trade word}", both only with a trade word. Roles without a title, and those two without a trade word,
// give the empty text.
std::string role_title(std::string_view role, std::string_view trade_word);

}  // namespace ov_rules::talk::words

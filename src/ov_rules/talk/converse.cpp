/*
 * Chooses what a person says on a topic and fills in the names and directions of the moment.
 * pick_line scans the constant table, keeps the entries that entry_allowed accepts, weighs them
 * with entry_weight, draws one with the caller's number x and passes its text to fill_text. Both
 * entry_allowed and fill_text read the context's variables through one helper, so a key that an
 * entry needs is sure to have text when its placeholder is filled. time_of_day and weather_of turn
 * raw readings into the small codes that entries are matched on. Nothing here keeps state: equal
 * arguments give equal lines.
 */
#include "ov_rules/talk/converse.hpp"

#include <array>
#include <cmath>

namespace ov_rules::talk::converse {
namespace {

// The position of a key is the topic number that the table's entries carry, so 0 is "greet" and 19
// is "jobsNone". Inserting a key in the middle would shift the later ones away from their entries;
// a new topic belongs at the end, together with a larger kTopicCount.
constexpr std::array<std::string_view, kTopicCount> kTopicKeys = {
    "greet",        "work",  "news",      "rumour",       "noRumour",   "inn",      "smith",
    "shops",        "trade", "tradeShut", "tradeRefused", "bye",        "knock",    "knockNobody",
    "knockRefused", "fence", "jobs",      "jobsWatch",    "jobsWanted", "jobsNone",
};

// The conversation table. Topics: 0 greet (48), 1 work (45), 2 news (28), 3 rumour (15), 4 noRumour (4),
// 5 inn (6), 6 smith (6), 7 shops (6), 8 trade (4), 9 tradeShut (3), 10 tradeRefused (2), 11 bye (8),
// 12 knock (4), 13 knockNobody (2), 14 knockRefused (2), 15 fence (3), 16 jobs (7), 17 jobsWatch (4),
// 18 jobsWanted (2), 19 jobsNone (5).
constexpr std::array<TalkEntry, 204> kTalkEntries = {{
    {.topic = 0, .id = "g1", .text = "Good morning to you.", .times = {0}},
    {.topic = 0, .id = "g2", .text = "Morning. You're about early.", .times = {0}},
    {.topic = 0, .id = "g3", .text = "Good day. What can I do for you?"},
    {.topic = 0, .id = "g4", .text = "Well met, stranger."},
    {.topic = 0, .id = "g5", .text = "Hei. Not from {place}, are you?"},
    {.topic = 0, .id = "g6", .text = "Evening. Mind the dark on the roads.", .times = {2}},
    {.topic = 0, .id = "g7", .text = "Late to be calling. What is it?", .times = {3}},
    {.topic = 0, .id = "g8", .text = "Wet enough for you?", .weathers = {2, 3}},
    {.topic = 0, .id = "g9", .text = "Can't see your hand before you in this.", .weathers = {4}},
    {.topic = 0, .id = "g10", .text = "A fine day for it, whatever it is.", .times = {0, 1}, .weathers = {0}},
    {.topic = 0, .id = "gt1", .text = "Well met on the road.", .needs = {"onRoad"}, .weight = 3},
    {.topic = 0,
     .id = "gt2",
     .text = "From {from}, if you're asking. Good day to you.",
     .needs = {"from"},
     .weight = 2},
    {.topic = 0, .id = "g11", .text = "Welcome to {place}.", .place_kinds = {"village", "hamlet", "town"}},
    {.topic = 0,
     .id = "g12",
     .text = "The king's city welcomes you. Mind your purse in the market.",
     .places = {"Konungsheim"}},
    {.topic = 0,
     .id = "g13",
     .text = "Kaupstad! Everything comes here, sooner or later. Even you.",
     .places = {"Kaupstad"}},
    {.topic = 0,
     .id = "g14",
     .text = "Down from the hills? You've the look of it.",
     .places = {"Djupgruva", "Bergset", "Kongsskard", "Skardkroa"}},
    {.topic = 0, .id = "g15", .text = "We don't get many through Moen. Not many who want to come.", .places = {"Moen"}},
    {.topic = 0, .id = "gk1", .text = "Welcome. Have a look at what I have.", .keeper = 1},
    {.topic = 0, .id = "gk2", .text = "Come in, come in. Buying or selling?", .keeper = 1},
    {.topic = 0, .id = "gk3", .text = "Mind the hot iron. What do you need?", .roles = {"smith"}, .keeper = 1},
    {.topic = 0, .id = "gk4", .text = "Sit, warm yourself. Ale? Stew? A bed?", .roles = {"innkeeper"}, .keeper = 1},
    {.topic = 0,
     .id = "gk5",
     .text = "Fresh from the oven, the lot of it.",
     .roles = {"baker"},
     .times = {0, 1},
     .keeper = 1},
    {.topic = 0, .id = "gk6", .text = "Fine goods, fair prices. Mostly fair.", .roles = {"merchant"}, .keeper = 1},
    {.topic = 0, .id = "gw1", .text = "Move along, unless you have business.", .roles = {"guard", "watchman"}},
    {.topic = 0, .id = "gw2", .text = "Keep your steel sheathed and we'll get on.", .roles = {"guard", "watchman"}},
    {.topic = 0, .id = "gw3", .text = "All quiet. Keep it that way.", .roles = {"guard", "watchman"}},
    {.topic = 0, .id = "go1", .text = "Eh? Speak up, my ears aren't what they were.", .ages = {3}},
    {.topic = 0, .id = "go2", .text = "Another young one with a sword. Sit a while, if you like.", .ages = {3}},
    {.topic = 0,
     .id = "gh1",
     .text = "Few find their way here. Fewer come back to ask me things.",
     .roles = {"hermit"}},
    {.topic = 0, .id = "gp1", .text = "Peace be with you.", .roles = {"priest"}},
    {.topic = 0, .id = "gf1", .text = "Fair weather for the beasts, at least.", .roles = {"herder"}},
    {.topic = 0,
     .id = "gfa",
     .text = "Can't stop long, the field won't weed itself.",
     .roles = {"farmer", "cottar"},
     .times = {0, 1}},
    {.topic = 0, .id = "gc1", .text = "Are you a knight? A real one?", .ages = {0}},
    {.topic = 0, .id = "gc2", .text = "Mum says I'm not to talk to strangers.", .ages = {0}},
    {.topic = 0, .id = "gc3", .text = "Hello! Can I hold your sword? Just for a bit?", .ages = {0}},
    {.topic = 0, .id = "gc4", .text = "You're tall. Are you from the city?", .ages = {0}},
    {.topic = 0, .id = "gc5", .text = "I'm meant to be in bed.", .ages = {0}, .times = {2, 3}},
    {.topic = 0, .id = "gx1", .text = "What do you want.", .attitudes = {1}},
    {.topic = 0, .id = "gx2", .text = "You've a nerve, showing your face here.", .attitudes = {1}},
    {.topic = 0, .id = "gx3", .text = "Say what you came to say and go.", .attitudes = {1}},
    {.topic = 0, .id = "gx4", .text = "I know about you. Everyone in {place} does.", .attitudes = {1}},
    {.topic = 0, .id = "gx5", .text = "Go away. Go away!", .ages = {0}, .attitudes = {1}},
    {.topic = 0, .id = "ga1", .text = "Please, I've nothing worth taking.", .attitudes = {2}},
    {.topic = 0, .id = "ga2", .text = "Stay back! I'll call the watch!", .attitudes = {2}},
    {.topic = 0, .id = "ga3", .text = "Don't hurt me. I didn't see anything.", .attitudes = {2}},
    {.topic = 0, .id = "ga4", .text = "Leave us be. You've done enough.", .ages = {2, 3}, .attitudes = {2}},
    {.topic = 0, .id = "ga5", .text = "Mum! MUM!", .ages = {0}, .attitudes = {2}},
    {.topic = 0,
     .id = "gaw",
     .text = "You're wanted in {place}. Don't make this harder.",
     .roles = {"guard", "watchman"},
     .attitudes = {1, 2},
     .weight = 4},
    {.topic = 1, .id = "wt1", .text = "{Journey_}.", .needs = {"journey"}, .weight = 6},
    {.topic = 1,
     .id = "wt2",
     .text = "{Journey_}. A long road, but the pay is fair.",
     .needs = {"journey", "onRoad"},
     .weight = 2},
    {.topic = 1,
     .id = "w-smith1",
     .text = "I shoe the horses, mend the ploughs and make what blades {place} needs. Open {hours}.",
     .roles = {"smith"}},
    {.topic = 1,
     .id = "w-smith2",
     .text = "Iron from Djupgruva, charcoal from the burners. Give me those and I'll make you anything.",
     .roles = {"smith"}},
    {.topic = 1,
     .id = "w-smith3",
     .text = "A good blade wants folding and patience. Most folk want it by morning.",
     .roles = {"smith"}},
    {.topic = 1,
     .id = "w-inn1",
     .text = "I keep the {shop}. Ale, a hot meal, a bed if you need one. The door's open till late.",
     .roles = {"innkeeper"}},
    {.topic = 1,
     .id = "w-inn2",
     .text = "Everyone comes through an inn. I hear all of it, and repeat half.",
     .roles = {"innkeeper"}},
    {.topic = 1,
     .id = "w-bake1",
     .text = "Up before the cock to fire the oven. Bread's out by sunrise.",
     .roles = {"baker"}},
    {.topic = 1, .id = "w-bake2", .text = "Barley loaves mostly. Rye when the mill has it.", .roles = {"baker"}},
    {.topic = 1,
     .id = "w-mill",
     .text = "I grind the valley's corn. Water does the work; I keep the stones dressed.",
     .roles = {"miller"}},
    {.topic = 1,
     .id = "w-farm1",
     .text = "Barley, oats and turnips, and never enough of any of them.",
     .roles = {"farmer", "cottar"}},
    {.topic = 1,
     .id = "w-farm2",
     .text = "The rain's late this year. Or early. It's never on time.",
     .roles = {"farmer", "cottar"}},
    {.topic = 1,
     .id = "w-farm3",
     .text = "I work the strip by the river. My father did, and his.",
     .roles = {"farmer", "cottar"}},
    {.topic = 1,
     .id = "w-fish1",
     .text = "Nets at dawn, nets at dusk. Trout, char, a pike if the lake is kind.",
     .roles = {"fisher"}},
    {.topic = 1,
     .id = "w-fish2",
     .text = "The fish smoke on the racks a week. You'll smell it before you see it.",
     .roles = {"fisher"}},
    {.topic = 1,
     .id = "w-craft",
     .text = "I'm a {craft}. Have been since I could hold the tools.",
     .roles = {"craftsman"}},
    {.topic = 1,
     .id = "w-craft2",
     .text = "{craft}, by trade. The shop's at the front of the house; come in by day.",
     .roles = {"craftsman"},
     .keeper = 1},
    {.topic = 1,
     .id = "w-merch1",
     .text = "I sell {craft}. Buy cheap where it is made, sell dear where it is not: that is the whole of it.",
     .roles = {"merchant"}},
    {.topic = 1,
     .id = "w-merch2",
     .text = "My stall's in the market most days. {craft}, the best you'll find this side of the pass.",
     .roles = {"merchant"}},
    {.topic = 1,
     .id = "w-port",
     .text = "I carry. Barrels, bales, whatever the warehouses want shifted.",
     .roles = {"porter"}},
    {.topic = 1,
     .id = "w-miner",
     .text = "Down the adits, dawn to dusk. You don't see the sun much in my line.",
     .roles = {"miner"}},
    {.topic = 1,
     .id = "w-smelt",
     .text = "Ore in, iron out, and smoke in between. My lungs are black as the sheds.",
     .roles = {"smelter"}},
    {.topic = 1,
     .id = "w-quarry",
     .text = "Stone for the king's walls. Every block of them, near enough.",
     .roles = {"quarryman"}},
    {.topic = 1, .id = "w-saw", .text = "The saw runs on the stream. Planks for half the valley.", .roles = {"sawyer"}},
    {.topic = 1,
     .id = "w-char",
     .text = "I tend the kilns. Wood in, charcoal out, a week of watching between.",
     .roles = {"charcoal"}},
    {.topic = 1,
     .id = "w-herd",
     .text = "The cows are up at the shieling all summer, and so am I.",
     .roles = {"herder"}},
    {.topic = 1, .id = "w-hunt", .text = "The king's hunt. Deer in Hjortdal, and the odd wolf.", .roles = {"hunter"}},
    {.topic = 1,
     .id = "w-ferry",
     .text = "I row folk across. Mind the middle of the lake: it gets rough.",
     .roles = {"ferryman"}},
    {.topic = 1,
     .id = "w-guard",
     .text = "I keep the peace in {place}. Give me no reason to keep it with you.",
     .roles = {"guard", "watchman"}},
    {.topic = 1, .id = "w-guard2", .text = "Night watch. I walk the streets while you sleep.", .roles = {"watchman"}},
    {.topic = 1,
     .id = "w-priest",
     .text = "I keep the church and its people. The service is on the seventh day.",
     .roles = {"priest"}},
    {.topic = 1,
     .id = "w-wife1",
     .text = "The house, the hearth, the loom and the children. Never a moment.",
     .roles = {"goodwife"}},
    {.topic = 1,
     .id = "w-wife2",
     .text = "I'm weaving wadmal this week. Kaupstad pays well for it.",
     .roles = {"goodwife"}},
    {.topic = 1,
     .id = "w-elder",
     .text = "Work? I've done my work. Now I sit and tell the young ones they're doing it wrong.",
     .roles = {"elder"}},
    {.topic = 1,
     .id = "w-hermit",
     .text = "I gather what grows in the dark wood. Herbs, mostly. I have some, if you need them.",
     .roles = {"hermit"}},
    {.topic = 1,
     .id = "w-beacon",
     .text = "We watch for the next beacon. When it burns, ours burns.",
     .roles = {"beaconwatch"}},
    {.topic = 1,
     .id = "w-steward",
     .text = "I keep the king's household. Its stores, its servants, its accounts.",
     .roles = {"steward"}},
    {.topic = 1, .id = "w-serv", .text = "Fetch, carry, sweep, fetch again.", .roles = {"servant"}},
    {.topic = 1, .id = "w-music", .text = "I play at the inn of an evening. Come and listen.", .roles = {"musician"}},
    {.topic = 1, .id = "w-gen", .text = "A bit of everything. Whatever wants doing in {place}."},
    {.topic = 1, .id = "wc1", .text = "I'm helping! I carried a whole bucket today.", .ages = {0}},
    {.topic = 1, .id = "wc2", .text = "I'm not doing anything. Don't tell.", .ages = {0}},
    {.topic = 1, .id = "wc3", .text = "When I'm big I'll be a knight. Or a smith. Or a knight.", .ages = {0}},
    {.topic = 1, .id = "wx1", .text = "None of your business.", .attitudes = {1}},
    {.topic = 1, .id = "wx2", .text = "Honest work. You might try it.", .attitudes = {1}},
    {.topic = 2,
     .id = "n1",
     .text = "The dead at {camp} have been seen on the road again, {campDir}. Nobody goes that way after dark.",
     .needs = {"camp"}},
    {.topic = 2,
     .id = "n2",
     .text = "They say {camp} is crawling with them. Someone ought to do something.",
     .needs = {"camp"}},
    {.topic = 2,
     .id = "n3",
     .text = "Since {cleared} was cleared the road's been quiet. Whoever did that, I'd stand them a drink.",
     .needs = {"cleared"},
     .weight = 2},
    {.topic = 2,
     .id = "n4",
     .text = "There's been thieving in {place}. The watch is asking questions.",
     .needs = {"theft"},
     .weight = 3},
    {.topic = 2,
     .id = "n5",
     .text = "Market day, every day, in {place}. Everything costs too much.",
     .place_kinds = {"city"}},
    {.topic = 2,
     .id = "n6",
     .text = "The King keeps to his hall. They say he is unwell. They say a lot of things.",
     .places = {"Konungsheim"}},
    {.topic = 2,
     .id = "n7",
     .text = "Ships came in from over the lake yesterday. Salt and cloth, cheap for a week.",
     .places = {"Kaupstad"}},
    {.topic = 2,
     .id = "n8",
     .text = "The rain will bring the mushrooms up in the woods. And the dead out of the bogs.",
     .weathers = {2, 3}},
    {.topic = 2,
     .id = "n9",
     .text = "Fog like this, the dead walk by day too. Or so my grandmother said.",
     .weathers = {4}},
    {.topic = 2,
     .id = "n10",
     .text = "Nothing ever happens in {place}. Thank the gods.",
     .place_kinds = {"village", "hamlet"}},
    {.topic = 2, .id = "n11", .text = "The harvest looks thin in {valley}. Bread will be dear by winter."},
    {.topic = 2,
     .id = "n12",
     .text = "Wolves took two sheep up at the shieling last week.",
     .place_kinds = {"village", "hamlet"}},
    {.topic = 2,
     .id = "n13",
     .text = "They are short of iron in the villages. A smith there pays well for tools.",
     .needs = {"tradeTip"}},
    {.topic = 2,
     .id = "n14",
     .text = "{tradeTip}",
     .roles = {"merchant", "porter", "innkeeper", "craftsman"},
     .needs = {"tradeTip"},
     .weight = 2},
    {.topic = 2,
     .id = "n15",
     .text = "The mine is deeper every year. Some say they dug too far down.",
     .places = {"Djupgruva"}},
    {.topic = 2,
     .id = "n16",
     .text = "Keep out of the dark wood. Keep to the road. That's all the news you need.",
     .places = {"Moen", "Furuset", "Aasen"}},
    {.topic = 2, .id = "n17", .text = "The beacons haven't been lit in my lifetime. Pray they stay dark.", .ages = {3}},
    {.topic = 2, .id = "n18", .text = "Mind the night. Bands of the dead walk the roads after dusk.", .times = {2, 3}},
    {.topic = 2, .id = "nt1", .text = "I'm from {from}. {FromNews_}", .needs = {"from", "fromNews"}, .weight = 4},
    {.topic = 2,
     .id = "nt2",
     .text = "Back in {from} they say the roads aren't safe after dark. I mean to be home before it.",
     .needs = {"from"},
     .weight = 2},
    {.topic = 2,
     .id = "nt3",
     .text = "I'll know what things fetch in {going} when I get there. Not before.",
     .needs = {"going", "onRoad"}},
    {.topic = 2,
     .id = "nt4",
     .text = "There's talk on every road of {camp}. I give it a wide berth.",
     .needs = {"onRoad", "camp"},
     .weight = 2},
    {.topic = 2,
     .id = "nf",
     .text = "You've goods you'd rather not explain? Find {fence} by the warehouses. He asks no questions.",
     .needs = {"fence"},
     .weight = 6,
     .tip = 1},
    {.topic = 2,
     .id = "nc1",
     .text = "There's a cat that had kittens behind the bakehouse! Five of them!",
     .ages = {0}},
    {.topic = 2,
     .id = "nc2",
     .text = "{camp} has skeletons in it. Real ones. My brother saw.",
     .ages = {0},
     .needs = {"camp"}},
    {.topic = 2,
     .id = "nc3",
     .text = "Somebody stole from the {theftWhere}! It wasn't me.",
     .ages = {0},
     .needs = {"theft"}},
    {.topic = 2, .id = "nx1", .text = "The news is there's a thief about. I'm looking at them.", .attitudes = {1}},
    {.topic = 2, .id = "nx2", .text = "Nothing I'd tell you.", .attitudes = {1}},
    {.topic = 3, .id = "r1", .text = "Folk talk of {site}: {about}. Some way {dir} of here, {far}."},
    {.topic = 3, .id = "r2", .text = "Ever heard of {site}? {About_}. It's {dir}, {far}. I wouldn't go myself."},
    {.topic = 3,
     .id = "r3",
     .text = "My father used to speak of {site}. {About_}. Off to the {dir}, {far}, if it's still there.",
     .ages = {3},
     .weight = 3},
    {.topic = 3, .id = "r4", .text = "A pedlar told me of {site}, {far} {dir}: {about}."},
    {.topic = 3,
     .id = "r5",
     .text = "You want something to see? {site}. {About_}. Head {dir}; it's {far}.",
     .roles = {"innkeeper", "merchant", "porter", "hunter", "ferryman"},
     .weight = 2},
    {.topic = 3,
     .id = "r6",
     .text = "Hunters say there's a cave, {site}: {about}. {Dir_}, {far}.",
     .roles = {"hunter", "farmer", "herder"},
     .needs = {"cave"},
     .weight = 3},
    {.topic = 3,
     .id = "r7",
     .text = "Stay away from {site}. {About_}. It's {far} {dir}. The dead keep it.",
     .needs = {"camp"},
     .weight = 3},
    {.topic = 3,
     .id = "r8",
     .text = "Go and see {site} one day. {About_}. {Dir_}, {far}. You'll hear it before you see it.",
     .needs = {"falls"},
     .weight = 3},
    {.topic = 3,
     .id = "r9",
     .text = "There's another village, {site}, {far} {dir}. {About_}.",
     .needs = {"village"},
     .weight = 2},
    {.topic = 3,
     .id = "r10",
     .text = "The old ones said {site} was holy, once. {About_}. {Dir_}, {far}.",
     .roles = {"priest", "elder"},
     .needs = {"ruin"},
     .weight = 3},
    {.topic = 3,
     .id = "r11",
     .text = "Old stones are old stones. But {site}, {far} {dir}: {about}. That one I wonder about.",
     .needs = {"ruin"}},
    {.topic = 3,
     .id = "r12",
     .text = "Don't go into {site} without a lantern. {About_}. {Dir_}, {far}.",
     .roles = {"hunter", "miner", "merchant", "innkeeper"},
     .needs = {"cave"},
     .weight = 2},
    {.topic = 3,
     .id = "rc1",
     .text = "My brother says there's a troll at {site}! It's {dir}, {far}! Don't tell him I told.",
     .ages = {0},
     .weight = 2},
    {.topic = 3,
     .id = "rc2",
     .text = "Do you know {site}? {About_}. It's {dir}! I'm going there when I'm big.",
     .ages = {0}},
    {.topic = 3, .id = "rx1", .text = "If I knew anything, I wouldn't tell you.", .attitudes = {1}},
    {.topic = 4, .id = "nr1", .text = "I've told you all I know. Ask at the inn; they hear everything there."},
    {.topic = 4, .id = "nr2", .text = "Nothing new. You know as much as I do now."},
    {.topic = 4,
     .id = "nr3",
     .text = "Rumours? I've work to do.",
     .roles = {"smith", "baker", "miller", "farmer", "cottar"}},
    {.topic = 4, .id = "nr4", .text = "Nothing! Nothing ever happens!", .ages = {0}},
    {.topic = 5, .id = "i1", .text = "The {shop}? {Way_}. Look for the sign with the tankard.", .needs = {"shop"}},
    {.topic = 5,
     .id = "i2",
     .text = "{Way_}. You'll hear the fiddle before you see it, of an evening.",
     .needs = {"shop"}},
    {.topic = 5,
     .id = "i3",
     .text = "There's no inn in {place}. The nearest is at {other}, {way}.",
     .needs = {"other"},
     .weight = 5},
    {.topic = 5, .id = "i4", .text = "You're standing in it, friend.", .needs = {"here"}, .weight = 20},
    {.topic = 5, .id = "ic1", .text = "That way! It smells of beer. Dad goes there.", .ages = {0}, .needs = {"shop"}},
    {.topic = 5, .id = "wayx", .text = "Find it yourself.", .attitudes = {1}},
    {.topic = 6, .id = "s1", .text = "The smithy? {Way_}. Follow the ringing.", .needs = {"shop"}},
    {.topic = 6, .id = "s2", .text = "{Way_}. Ask for {keeper}: good work, fair prices.", .needs = {"shop", "keeper"}},
    {.topic = 6,
     .id = "s3",
     .text = "No smith in {place}. Nearest is at {other}, {way}.",
     .needs = {"other"},
     .weight = 5},
    {.topic = 6, .id = "s4", .text = "You're looking at him.", .needs = {"here"}, .weight = 20},
    {.topic = 6,
     .id = "sc1",
     .text = "The smith's is there! He let me work the bellows once.",
     .ages = {0},
     .needs = {"shop"}},
    {.topic = 6, .id = "wayx2", .text = "Find it yourself.", .attitudes = {1}},
    {.topic = 7, .id = "b1", .text = "{shops}.", .needs = {"shops"}},
    {.topic = 7, .id = "b2", .text = "Depends what you want. {shops}.", .needs = {"shops"}},
    {.topic = 7,
     .id = "b3",
     .text = "Not much to buy in {place}. {shops}.",
     .place_kinds = {"village", "hamlet"},
     .needs = {"shops"}},
    {.topic = 7,
     .id = "b4",
     .text = "Nobody sells anything here. Try {other}, {way}.",
     .needs = {"other"},
     .weight = 5},
    {.topic = 7, .id = "bc1", .text = "The baker gives you the burnt ends for nothing if you ask nicely!", .ages = {0}},
    {.topic = 7, .id = "wayx3", .text = "Nobody here will sell to you.", .attitudes = {1}},
    {.topic = 8, .id = "t1", .text = "Have a look. Everything is priced."},
    {.topic = 8, .id = "t2", .text = "Let's see what you've got, and what you're after."},
    {.topic = 8, .id = "t3", .text = "Buying? Selling? Haggling? I've time for two of those.", .weight = 0.6},
    {.topic = 8, .id = "tx", .text = "Your coin's good. Your name isn't. Be quick.", .attitudes = {1}},
    {.topic = 9, .id = "ts1", .text = "We're shut. Come back {hours}."},
    {.topic = 9, .id = "ts2", .text = "Not now. I keep the {shop} {hours}."},
    {.topic = 9,
     .id = "ts3",
     .text = "My stall? In the market, {hours}. Not here, not now.",
     .roles = {"merchant"},
     .weight = 3},
    {.topic = 10, .id = "tr1", .text = "I'll not trade with you. Not after what you did."},
    {.topic = 10, .id = "tr2", .text = "Your sort isn't welcome at my counter."},
    {.topic = 11, .id = "y1", .text = "Fare you well."},
    {.topic = 11, .id = "y2", .text = "Safe roads."},
    {.topic = 11, .id = "y3", .text = "Mind the dark.", .times = {2, 3}},
    {.topic = 11, .id = "y4", .text = "Come again.", .keeper = 1},
    {.topic = 11, .id = "y5", .text = "Gods keep you.", .ages = {3}},
    {.topic = 11, .id = "y6", .text = "Bye! Bye! Come back!", .ages = {0}},
    {.topic = 11, .id = "yx", .text = "Good riddance.", .attitudes = {1}},
    {.topic = 11, .id = "ya", .text = "...", .attitudes = {2}},
    {.topic = 12, .id = "k1", .text = "Who's knocking at this hour? ...Oh. A customer. Be quick about it."},
    {.topic = 12, .id = "k2", .text = "We're shut! ...Well. You'll pay for the trouble."},
    {.topic = 12, .id = "k3", .text = "Hold your noise, you will wake the street. What do you want?"},
    {.topic = 12,
     .id = "ki",
     .text = "A bed? At this hour? ...Come in, then, quietly.",
     .roles = {"innkeeper"},
     .weight = 3},
    {.topic = 13, .id = "kn1", .text = "Nobody answers. The {shop} is shut till morning."},
    {.topic = 13, .id = "kn2", .text = "No answer. {keeper} doesn't live over the {shop}; come back {hours}."},
    {.topic = 14, .id = "kr1", .text = "Go away! I know who you are!"},
    {.topic = 14, .id = "kr2", .text = "Not to you. Not at any hour."},
    {.topic = 15,
     .id = "f1",
     .text = "Keep your voice down. Show me what you've got; I'll give you a third, and no questions."},
    {.topic = 15, .id = "f2", .text = "A third of what it's worth. Take it or carry it to the watch."},
    {.topic = 15, .id = "f3", .text = "Everything's for sale, if you know who to ask. You asked."},
    {.topic = 16,
     .id = "j1",
     .text = "Work? Read the board: {way}. Bounties, letters, folk wanting things fetched.",
     .needs = {"way"}},
    {.topic = 16, .id = "j2", .text = "There's a notice board {way}. New postings every morning.", .needs = {"way"}},
    {.topic = 16,
     .id = "j3",
     .text = "Not from me. But the board {way} always has something.",
     .roles = {"farmer", "cottar", "smith", "baker", "miller"},
     .needs = {"way"}},
    {.topic = 16,
     .id = "j4",
     .text = "The board's out front. Half of what's pinned there, I pinned.",
     .roles = {"innkeeper"},
     .needs = {"way"},
     .weight = 4},
    {.topic = 16,
     .id = "j5",
     .text = "The board, {way}. And the watch pays for the dead put down, if you've the stomach.",
     .needs = {"way"},
     .weight = 0.7},
    {.topic = 16, .id = "jc1", .text = "The board! {Way_}! I can't read it yet.", .ages = {0}, .needs = {"way"}},
    {.topic = 16, .id = "jx", .text = "There's a board {way}. Read it yourself.", .attitudes = {1}, .needs = {"way"}},
    {.topic = 17,
     .id = "jw1",
     .text = "The watch pays for these. Bring word when it's done.",
     .roles = {"guard", "watchman"}},
    {.topic = 17,
     .id = "jw2",
     .text = "Here's what the captain wants dealt with. Paid on proof, at the board or to us.",
     .roles = {"guard", "watchman"}},
    {.topic = 17, .id = "jw3", .text = "Can you fight? Then look here.", .roles = {"guard", "watchman"}},
    {.topic = 17,
     .id = "jwx",
     .text = "We don't like you. We like the dead walking less. Here.",
     .roles = {"guard", "watchman"},
     .attitudes = {1}},
    {.topic = 18,
     .id = "jy1",
     .text = "Work? The only work the watch has for you is in the cell.",
     .roles = {"guard", "watchman"},
     .attitudes = {0, 1}},
    {.topic = 18,
     .id = "jy2",
     .text = "Pay your debt to {place} first. Then we'll talk of bounties.",
     .roles = {"guard", "watchman"},
     .attitudes = {0, 1}},
    {.topic = 19, .id = "jn1", .text = "No board in {place}. They post work at {other}, {way}.", .needs = {"other"}},
    {.topic = 19, .id = "jn2", .text = "Nothing here. Try the board at {other}, {way}.", .needs = {"other"}},
    {.topic = 19, .id = "jn3", .text = "Work? There's always work. None that pays, mind.", .weight = 0.2},
    {.topic = 19, .id = "jnc", .text = "Mum says I'm the work!", .ages = {0}},
    {.topic = 19, .id = "jnx", .text = "Not for you.", .attitudes = {1}},
}};

// The value of a variable: nothing when the key is absent or has no value.
const std::string* variable(const TalkContext& context, std::string_view key) {
  // Binding by reference matters: the function returns a pointer into the context's own storage,
  // and a copy made by the loop would be gone by then. The pointer is good for as long as the
  // context lives and its variables are not changed.
  for (const auto& [name, value] : context.variables) {
    // The first entry with the key decides. If it holds no value the search ends with null, even
    // when a later entry repeats the key with a value.
    if (name == key) return value ? &*value : nullptr;
  }
  return nullptr;
}

// Tests plain ranges because std::isalpha depends on the locale and is undefined for negative char
// values, which the bytes of UTF-8 letters can be. In fill_text any such byte, a digit or an
// underscore therefore ends a placeholder's name.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Appends `value` with its first character in upper case. Letters of ASCII and of the Latin-1 and
// Latin Extended-A blocks (the letters of the realm's names) have their capitals; others stay.
void append_capitalised(std::string& out, std::string_view value) {
  // An empty value adds nothing; without this return the read of value[0] below would be out of
  // bounds.
  if (value.empty()) return;
  // Where char is signed, a UTF-8 lead byte such as 0xC3 is negative and would pass the ASCII test
  // below. The cast keeps it at 195.
  const unsigned char first = static_cast<unsigned char>(value[0]);
  if (first < 0x80) {
    // Lower-case ASCII letters lie 0x20 above their capitals: 'n' is 0x6E and becomes 0x4E, 'N'.
    // Digits, signs and capitals go through as they are.
    out.push_back(first >= 'a' && first <= 'z' ? static_cast<char>(first - 0x20) : static_cast<char>(first));
    out.append(value.substr(1));
    return;
  }
  // Two-byte sequences: U+00E0..U+00FE (not U+00F7) and the lower-case halves of U+0100..U+017F.
  if (value.size() >= 2 && (first & 0xE0) == 0xC0) {
    // Joins the five payload bits of the lead byte with the six of the next one. For "å", bytes C3
    // A5, that is 3 shifted left by 6, or 0xC0, combined with 0x25, giving U+00E5.
    const char32_t c = (char32_t{first & 0x1Fu} << 6) | (static_cast<unsigned char>(value[1]) & 0x3Fu);
    // Starting from the same code point makes "no capital known" the default; the test after the
    // branches tells from it whether anything has to be rewritten.
    char32_t upper = c;
    // U+00F7 is the division sign, and taking 0x20 from it would give the multiplication sign.
    // U+00FF is left out by the range because its capital, U+0178, does not lie 0x20 below it.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
      upper = c - 0x20;
    } else if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
      // Pairs start on even code points in U+0100..U+0137 and U+014A..U+0177, on odd ones in U+0139..U+0148
      // and U+0179..U+017E.
      const bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
      // In this block a capital and its small letter are neighbours, capital first, but which of
      // them is even changes along the way. U+0161 "š" is odd in an even-start run, so it is lower
      // case and becomes U+0160; U+017E "ž" is even in an odd-start run and becomes U+017D. The
      // code points excluded above do not follow the pairing.
      const bool is_lower = odd_pairs ? (c % 2 == 0) : (c % 2 == 1);
      if (is_lower) upper = c - 1;
    }
    // When nothing changed, control falls through to the plain append at the end, so a value that
    // already starts with a capital comes out byte for byte the same.
    if (upper != c) {
      // Packs the capital back into two bytes. The results lie between U+00C0 and U+017D, which
      // UTF-8 always writes in two bytes, so the length stays the same. U+00C5 gives 3 for the
      // lead byte, C3, and 5 for the next, 85, which is "Å".
      out.push_back(static_cast<char>(0xC0 | (upper >> 6)));
      out.push_back(static_cast<char>(0x80 | (upper & 0x3F)));
      // Skips both bytes of the old letter; skipping one would leave a stray continuation byte in
      // the text.
      out.append(value.substr(2));
      return;
    }
  }
  // Reached by longer sequences, by a lone lead byte and by two-byte characters without a capital
  // here. The value is still appended whole, so a missing capital does not cost any text.
  out.append(value);
}

}  // namespace

// Takes any byte: a number past the keys gives an empty view instead of a read beyond the array.
std::string_view topic_key(std::uint8_t topic) {
  if (topic >= kTopicKeys.size()) return {};
  return kTopicKeys[topic];
}

// Hands out a view of the constant table itself, not a copy. The table has static storage, so the
// span and pointers to its entries stay good until the program ends.
std::span<const TalkEntry> talk_entries() { return kTalkEntries; }

// Walks the table from the start and returns the entry with exactly this id, or null when there is
// none, so callers must test the result. The pointer refers to the constant table and may be kept.
const TalkEntry* find_talk_entry(std::string_view id) {
  for (const TalkEntry& entry : kTalkEntries) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// Cuts the day into four parts, each of which includes its start and excludes its end: 0 from
// 5:00, 1 from 10:00, 2 from 17:00 and 3 from 21:30 through midnight until 5:00. The table's times
// lists hold these codes, so moving a boundary changes which lines can be heard around it.
std::uint8_t time_of_day(double hour) {
  // Lets callers pass a running hour count as well as a clock time: 29.0 becomes 5.0 and falls
  // into part 0.
  double h = std::fmod(hour, 24.0);
  // std::fmod keeps the sign of its first argument, so -1.0 stays -1.0 and needs the added day to
  // become 23.0.
  if (h < 0.0) h += 24.0;
  if (h >= 5.0 && h < 10.0) return 0;
  if (h >= 10.0 && h < 17.0) return 1;
  if (h >= 17.0 && h < 21.5) return 2;
  // Both ends of the night meet here, 23.0 as well as 4.9. An hour that is not a number fails all
  // the comparisons above and ends up here too.
  return 3;
}

// Reduces four readings to one code for the weathers lists. The tests run in order of precedence,
// so the first reading above its threshold decides: wind 0.5 with rain 0.9 gives 3, not 2.
// Reordering them would change the result wherever two readings are high together.
std::uint8_t weather_of(double wind, double rain, double mist, double cloud) {
  // The comparisons are strict, so a reading exactly on its threshold does not count: wind 0.4
  // goes on to the rain test.
  if (wind > 0.4) return 3;
  if (rain > 0.25) return 2;
  // Mist is tested before cloud, so mist 0.5 under cloud 0.9 gives 4 and the lines for code 4 can
  // be heard.
  if (mist > 0.45) return 4;
  if (cloud > 0.65) return 1;
  // What remains when no reading stands out; an entry such as "g10" asks for this code by listing
  // 0.
  return 0;
}

// Decides whether a person may say an entry in this context; every condition has to hold. For most
// lists empty means "no restriction", but for ages and attitudes it stands for a default group,
// which the first two tests handle. The topic is not looked at here; pick_line compares it. The
// tests have no side effects, so their order does not affect the answer.
bool entry_allowed(const TalkEntry& entry, const TalkContext& context) {
  // Without an ages list an entry is for every life stage except 0, so children do not speak lines
  // written for grown people. A child's line must list 0 itself. "gc5", with ages 0 and times 2
  // and 3, is refused to a child at noon and to an adult at night.
  if (entry.ages.empty() ? context.life_stage == 0 : !entry.ages.contains(context.life_stage)) return false;
  // Without an attitudes list an entry is for attitude 0. A list replaces that default and does
  // not add to it: "gaw" lists 1 and 2 and is refused at 0, while "jy1" has to name 0 as well as 1
  // to be heard at both.
  if (entry.attitudes.empty() ? context.attitude != 0 : !entry.attitudes.contains(context.attitude)) return false;
  // Roles are compared as exact text, so a role spelt otherwise than in the table silently loses
  // its special lines and keeps the general ones.
  if (!entry.roles.empty() && !entry.roles.contains(std::string_view(context.role))) return false;
  if (!entry.times.empty() && !entry.times.contains(context.time_of_day)) return false;
  if (!entry.weathers.empty() && !entry.weathers.contains(context.weather)) return false;
  // Kind and name are separate conditions, and an entry that gave both would need both. "g11"
  // lists village, hamlet and town, so a place of kind "city" does not get it.
  if (!entry.place_kinds.empty() && !entry.place_kinds.contains(std::string_view(context.place_kind))) return false;
  if (!entry.places.empty() && !entry.places.contains(std::string_view(context.place_name))) return false;
  // 2 means that either value will do; any other number must equal the context's. The keeper test
  // on the next line works the same way.
  if (entry.woman != 2 && entry.woman != context.woman) return false;
  if (entry.keeper != 2 && entry.keeper != context.keeper) return false;
  // This goes one way: a tip entry such as "nf" needs the context's tip, but a context with a tip
  // still allows ordinary entries.
  if (entry.tip != 0 && !context.tip) return false;
  // Each needed key must have text. Some keys fill a placeholder, like "camp" in "n1"; others act
  // as switches and do not appear in the text, like "here" in "i4". A caller turns a switch on by
  // giving it any text that is not empty.
  for (std::string_view key : entry.needs) {
    const std::string* value = variable(context, key);
    // Null covers a key that is absent or has no value; an empty string counts as missing too,
    // since it would leave a hole in the sentence.
    if (value == nullptr || value->empty()) return false;
  }
  return true;
}

// Raises the chance of entries that fit the situation closely, so that general lines do not drown
// them. The factors multiply: "gk5" has a role, times and the keeper mark, so its own weight grows
// by 3 * 1.5 * 1.5 = 6.75. Ages, attitudes, place kinds and needs bring no factor; such an entry
// stands out through its own weight alone.
double entry_weight(const TalkEntry& entry) {
  double weight = entry.weight;
  // "ts3" has weight 3 and a role, which makes 9.
  if (!entry.roles.empty()) weight *= 3.0;
  if (!entry.places.empty()) weight *= 2.0;
  // Times and weathers share one factor: "g10" lists both and still gets 1.5, not 2.25.
  if (!entry.times.empty() || !entry.weathers.empty()) weight *= 1.5;
  // Tests for 1 and not for "other than 2", so an entry reserved for people who are not keepers
  // would get no bonus.
  if (entry.keeper == 1) weight *= 1.5;
  return weight;
}

// Draws one line of a topic, with chances in proportion to the weights. The caller supplies the
// randomness as x, meant to lie from 0 up to but not including 1, so the same x, context and
// last_id give the same line again. last_id is the id of the line to avoid repeating. The result
// is empty when no entry of the topic fits.
std::optional<TalkLine> pick_line(std::uint8_t topic, const TalkContext& context, double x,
                                  std::optional<std::string_view> last_id) {
  // Keeps the weight beside the entry so that the sum and the draw below use the same figures
  // without working them out twice.
  struct Candidate {
    const TalkEntry* entry;
    double weight;
  };
  std::vector<Candidate> candidates;
  for (const TalkEntry& entry : kTalkEntries) {
    // Candidates keep the order of the table, and the draw depends on that order: moving entries
    // changes which line a given x selects, though not the chances.
    if (entry.topic == topic && entry_allowed(entry, context)) candidates.push_back({&entry, entry_weight(entry)});
  }
  // This can happen with ordinary input: at topic 1 a person of life stage 0 and attitude 1 finds
  // no entry, because "wx1" and "wx2" list no ages and so exclude children. An unknown topic
  // number ends here too. Past this point the list has at least one member, which back() below
  // relies on.
  if (candidates.empty()) return std::nullopt;
  // A sole candidate is kept even if it was the last line said; repeating it is better than
  // silence. A child of attitude 1 at topic 0 has just "gx5" and says it again.
  if (last_id && candidates.size() > 1) {
    // Ids in the table are distinct, so this removes at most one of two or more candidates and
    // cannot empty the list. A new entry that reused an id within its topic would break that.
    std::erase_if(candidates, [&](const Candidate& c) { return c.entry->id == *last_id; });
  }
  // Summed after the removal, so the weight of the avoided line passes to the others in
  // proportion.
  double total = 0.0;
  for (const Candidate& c : candidates) total += c.weight;
  // Places x on a line as long as all the weights laid end to end. With weights 3, 1 and 1 and x =
  // 0.7, left starts at 3.5, drops to 0.5 after the first and to -0.5 after the second, so the
  // second is chosen.
  double left = x * total;
  // The fallback when rounding, or an x of 1, keeps left from dropping below zero: the last
  // candidate is taken, so chosen is never null.
  const TalkEntry* chosen = candidates.back().entry;
  for (const Candidate& c : candidates) {
    left -= c.weight;
    // Strictly below zero, so that x = 0 selects the first candidate with a positive weight and a
    // candidate of weight 0 is passed over.
    if (left < 0.0) {
      chosen = c.entry;
      break;
    }
  }
  // Placeholders are filled for the chosen entry alone. Its id goes back with the text, and a
  // caller can pass that id as last_id the next time.
  return TalkLine{chosen->id, fill_text(chosen->text, context)};
}

// Copies the text and replaces its placeholders in one pass from left to right. "{way}" inserts
// the variable as it stands; "{Way_}" inserts the same variable with a capital, for the start of a
// sentence. Inserted values are not scanned again, so braces inside a value stay as they are and
// cannot cause endless replacement.
std::string fill_text(std::string_view text, const TalkContext& context) {
  std::string out;
  // Room for values longer than their placeholders; the figure affects allocations, not the
  // result.
  out.reserve(text.size() + 32);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('{', i);
    if (open == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    // Starts just after the brace and stops at the first byte that is not an ASCII letter, or at
    // the end of the text.
    std::size_t end = open + 1;
    while (end < text.size() && is_ascii_letter(text[end])) ++end;
    // For "{Way_}" at position 0, end stops at 4, on the underscore, and this gives 3. The closing
    // brace is then at end + 1.
    const std::size_t letters = end - open - 1;
    // The length checks come before the reads, so a text that breaks off after "{Way" or "{Way_"
    // is not read past its end.
    const bool capitalised = letters > 0 && end + 1 < text.size() && text[end] == '_' && text[end + 1] == '}';
    const bool plain = letters > 0 && end < text.size() && text[end] == '}';
    // Anything else in braces, such as "{}" or a name with a digit, is ordinary text. Only the
    // brace is consumed, so the rest is searched again and a real placeholder inside it still
    // works: "{a{place}" keeps "{a" and fills "{place}". Moving past the brace also guarantees
    // progress; staying on it would loop forever.
    if (!plain && !capitalised) {
      out.push_back('{');
      i = open + 1;
      continue;
    }
    std::string key(text.substr(open + 1, letters));
    if (capitalised) {
      // Lowers the first letter alone, because keys may have capitals further in: "{FromNews_}"
      // must find "fromNews". The plain form looks its name up exactly as written.
      if (key[0] >= 'A' && key[0] <= 'Z') key[0] = static_cast<char>(key[0] + 0x20);
      if (const std::string* value = variable(context, key)) append_capitalised(out, *value);
      // Steps over the underscore and the closing brace; the plain form below has just the brace
      // to skip.
      i = end + 2;
    } else {
      // A variable without a value leaves nothing in its place, not even the placeholder: "Welcome
      // to {place}." would read "Welcome to .". Entries guard against this by listing the key
      // under needs, and for a key they do not list the caller has to supply the value.
      if (const std::string* value = variable(context, key)) out.append(*value);
      i = end + 1;
    }
  }
  return out;
}

}  // namespace ov_rules::talk::converse

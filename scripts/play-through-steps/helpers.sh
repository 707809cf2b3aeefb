# shellcheck shell=bash
# The play-through's shared helpers: sourced by scripts/play-through before its steps (one file a step, beside this one).
# A step's line; the places the probe's `put` stood the knight at since the last line (step_puts) are told with
# it, since those are his start spots and no walk of his.
say() {
  echo "$1: $2${step_puts:+ (start spots, where the probe stood him: $step_puts)}"
  step_puts=""
}
# A developer's hold (OV_PLAY_THROUGH_HOLD=<step>): after that step's line the games stay up for xdotool by
# hand, their display in build/play-through/display, until the run is killed.
hold() {
  [ "${OV_PLAY_THROUGH_HOLD:-}" = "$1" ] || return 0
  echo "DISPLAY=$DISPLAY window=$window log=$log commands=$commands" >"$out/display"
  sleep 3600
}
ok() { say "$1" "ok: $2"; hold "$1"; }
fail() { say "$1" "FAILED: $2"; failed=1; hold "$1"; }

# --- one game process -----------------------------------------------------------------------------------
# start_game NAME HOME [VAR=value...]: starts a game whose homes are in $out/HOME, its process id in
# ${NAME}_pid and its window id in ${NAME}_window. With OWN_KEYRING=1 it runs in a D-Bus session and keyring
# of its own (a second player on the machine, who does not share the first one's kept session).
start_game() {
  local name=$1 home=$out/$2 keyring=()
  shift 2
  mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
  if [ -n "${OWN_KEYRING:-}" ]; then keyring=(env -u OV_KEYRING_STARTED "$root/scripts/with-keyring"); fi
  (
    cd "$build" &&
      exec "${keyring[@]}" env XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" XDG_CONFIG_HOME="$home/config" \
        XDG_RUNTIME_DIR="$home/runtime" OV_SHADER_CACHE="$build/shader-cache" OV_PROBE=1 \
        OV_PROBE_COMMANDS="$home/commands-$name" \
        OV_SERVICE_URL="$(address account)" OV_GAMES_URL="$(address games)" OV_GAME_SOCKET="$(address game)" \
        OV_GAME_TRANSPORT="$(address transport)" OV_SERVICE_ROOT="$service_state/root.pem" "$@" \
        ./src/ombrevel/ombrevel
  ) >"$home/output-$name" 2>&1 &
  eval "${name}_pid=$!"
  eval "${name}_log=$home/state/Ombrevel/ombrevel.log"
  eval "${name}_commands=$home/commands-$name"
  local found="" known
  known=$(xdotool search --name '^Ombrevel' 2>/dev/null)
  for _ in $(seq 600); do
    found=$(xdotool search --name '^Ombrevel' 2>/dev/null | grep -vxF -e "${known:-none}" | head -n 1)
    [ -n "$found" ] && break
    sleep 0.1
  done
  eval "${name}_window=$found"
}

# The game whose window takes the keys: `use NAME`.
use() {
  game=$1
  window=$(eval echo "\${${1}_window}")
  log=$(eval echo "\${${1}_log}")
  commands=$(eval echo "\${${1}_commands}")
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window" >/dev/null 2>&1
}
# A key's press counts once a frame however often it came: each key waits about three frames (from the
# title's frame time), and one and a half of the slowest recent frame, before the next.
settle() {
  local title ms worst
  title=$(xdotool getwindowname "$window" 2>/dev/null)
  ms=$(printf '%s' "$title" | sed -n 's/.*: \([0-9.]*\) ms\/frame.*/\1/p')
  worst=$(printf '%s' "$title" | sed -n 's/.*worst \([0-9.]*\) ms.*/\1/p')
  sleep "$(awk -v ms="${ms:-200}" -v worst="${worst:-0}" 'BEGIN { s = 3 * ms / 1000; w = 1.5 * worst / 1000;
    if (w > s) s = w; if (s < 0.15) s = 0.15; if (s > 10) s = 10; print s }')"
}
keys() { for k in "$@"; do xdotool key --clearmodifiers --window "$window" "$k"; settle; done; }
# Typed from standard input, so that a password typed into the game is in no process's arguments.
typed() { settle; printf '%s' "$1" | xdotool type --clearmodifiers --delay 60 --file -; settle; }
hold_key() { xdotool keydown --clearmodifiers "$1"; sleep "$2"; xdotool keyup "$1"; settle; }
# The last logged menu screen line, and waits on it: `screen NAME`, `page TEXT` (a line starting so).
last_screen() { grep -F 'menu screen:' "$log" 2>/dev/null | tail -n 1; }
page() {
  for _ in $(seq 900); do
    last_screen | grep -qF "menu screen: $1" && sleep 1 && return 0
    sleep 0.1
  done
  return 1
}
screen() { page "$1:"; }
# wait_log TEXT [TENTHS]: waits for a log line holding TEXT.
wait_log() {
  for _ in $(seq "${2:-900}"); do grep -qF -- "$1" "$log" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
# wait_log_last PICK TEXT [TENTHS]: waits until the last log line holding PICK holds TEXT.
wait_log_last() {
  for _ in $(seq "${3:-900}"); do grep -F -- "$1" "$log" 2>/dev/null | tail -n 1 | grep -qF -- "$2" && return 0; sleep 0.1; done
  return 1
}
count_log() { grep -cF -- "$1" "$log" 2>/dev/null || true; }
# wait_new TEXT COUNT [TENTHS]: waits for more than COUNT lines holding TEXT.
wait_new() {
  for _ in $(seq "${3:-900}"); do [ "$(count_log "$1")" -gt "$2" ] && return 0; sleep 0.1; done
  return 1
}
shot() { "$shot_tool" "id:$window" "$out/$1.png" >/dev/null 2>&1 || "$shot_tool" '^Ombrevel' "$out/$1.png" >/dev/null 2>&1; }

# The newest probe line and its fields.
probe() { grep -F 'probe: ' "$log" 2>/dev/null | tail -n 1 | sed 's/.*probe: //'; }
# The simulation's tick, from the probe's second line: a step that plays for a while of the game counts it in
# ticks (30 a second of play), since a loaded machine runs them slower than the clock.
game_tick() { grep -F 'probe play: tick ' "$log" 2>/dev/null | tail -n 1 | sed 's/.*probe play: tick \([0-9]*\).*/\1/'; }
# A walk's, a ride's or a row's time: started marks its start (the tick and the clock); past SECONDS holds once
# SECONDS of play have gone by, or ten times as many of the clock (a world held, whose ticks stand still).
started() { start_tick=$(game_tick); start_tick=${start_tick:-0}; start_clock=$(date +%s); }
past() {
  local now
  now=$(game_tick)
  [ $(( ${now:-0} - start_tick )) -ge $(( $1 * 30 )) ] || [ $(($(date +%s) - start_clock)) -ge $(( $1 * 10 )) ]
}
field() { probe | tr '|' '\n' | sed -n "s/^ *$1 \(.*\)$/\1/p" | sed 's/ *$//'; }
# A fresh probe line: one written after this call.
fresh_probe() {
  local before
  before=$(count_log 'probe: ')
  wait_new 'probe: ' "$before" 300
}

# Closes the panels over the game one by one (Escape on no panel would open the pause page).
close_panels() {
  local lines
  for _ in 1 2 3; do
    grep -F 'panel: ' "$log" | grep -vF 'play screen' | tail -n 1 | grep -qF 'panel: None' && return 0
    lines=$(count_log 'panel: ')
    keys Escape
    wait_new 'panel: ' "$lines" 100
  done
}

# --- navigation through the probe -----------------------------------------------------------------------
# The knight's x, z and facing; forward is (−sin h, −cos h).
knight_at() { field at | awk '{ print $1, $3, $5 }'; }
# facing_diff X Z "PX PZ HEADING": the turn, in radians within ±π, from HEADING at (PX, PZ) to face (X, Z); a
# heading h faces (−sin h, −cos h).
facing_diff() {
  awk -v p="$3" -v x="$1" -v z="$2" 'BEGIN { split(p, a, " "); want = atan2(-(x - a[1]), -(z - a[2]));
    d = want - a[3]; while (d > 3.14159265) d -= 6.2831853; while (d < -3.14159265) d += 6.2831853; print d }'
}
# turn_by RADIANS: one move of the mouse turning the knight by about RADIANS to the left (at most 1.4). About 455
# pixels a radian at the default look speed; moving right turns the knight to smaller headings.
turn_by() {
  xdotool mousemove_relative -- "$(awk -v d="$1" 'BEGIN { m = -d * 430; if (m > 600) m = 600; if (m < -600) m = -600; printf "%d", m }')" 0
}
# turn_to X Z: turns the knight to face (X, Z) with the mouse, from what the probe says he faces.
turn_to() {
  local x=$1 z=$2 i here diff
  for i in $(seq 12); do
    fresh_probe
    here=$(knight_at)
    diff=$(facing_diff "$x" "$z" "$here")
    awk -v d="$diff" 'BEGIN { exit !(d < 0.04 && d > -0.04) }' && return 0
    turn_by "$diff"
    settle
  done
  return 0
}
# look_at X Z [DOWN]: turns to face (X, Z), then tilts the look DOWN pixels of the mouse down (up when
# negative; about 455 a radian) and waits for a frame drawn so.
look_at() {
  turn_to "$1" "$2"
  [ "${3:-0}" = 0 ] && return 0
  xdotool mousemove_relative -- 0 "$3"
  settle
  fresh_probe
}
# walk_to X Z NEAR [SECONDS]: walks towards (X, Z) until within NEAR metres, or until the knight stops.
# walk_least holds the least distance the walk came to, walk_held 1 when something held the knight. Each look
# is at a fresh probe line: the game writes one every half second of play, which on a slow machine is more
# than a second of the clock, and the same line read twice says nothing of whether he moved.
walk_to() {
  local x=$1 z=$2 near=$3 most=${4:-40} last="" still=0 here d
  started
  turn_to "$x" "$z"
  walk_least=1000000
  walk_held=0
  xdotool keydown --clearmodifiers w
  while :; do
    fresh_probe || break
    here=$(knight_at)
    d=$(awk -v p="$here" -v x="$x" -v z="$z" 'BEGIN { split(p, a, " "); printf "%.2f", sqrt((x - a[1])^2 + (z - a[2])^2) }')
    awk -v d="$d" -v n="$near" 'BEGIN { exit !(d <= n) }' && break
    # Walked up against a solid, when asked to stop there (a wall he would slide along).
    if [ -n "${stop_at_solid:-}" ]; then
      awk -v w="$(field wall)" 'BEGIN { exit !(w != "none" && w < 0.05) }' && break
    fi
    # Someone to talk to before him, when asked to stop there (walking on would push the person away).
    if [ -n "${stop_at_talk:-}" ] && [[ "$(field prompt)" == TalkTo* ]]; then break; fi
    # The prompt asked for, a pattern (a horse to mount, a door to open): what he walked up to is his.
    if [ -n "${stop_at_prompt:-}" ] && [[ "$(field prompt)" =~ ^($stop_at_prompt) ]]; then break; fi
    # Fallen, or a foe come within stop_at_foe metres when asked to stop for it (to meet it with the sword).
    [ "$(field life)" = alive ] || break
    if [ -n "${stop_at_foe:-}" ] && foe_within "$stop_at_foe"; then break; fi
    # Past the point (walked through what should have stopped him): no nearer by walking on.
    awk -v d="$d" -v l="$walk_least" 'BEGIN { exit !(d > l + 3) }' && break
    walk_least=$(awk -v d="$d" -v l="$walk_least" 'BEGIN { print (d < l ? d : l) }')
    # Held: three fresh lines in a row with him no more than 5 cm on.
    if [ -n "$last" ] && awk -v p="$here" -v q="$last" 'BEGIN { split(p, a, " "); split(q, b, " ");
      exit !(sqrt((a[1] - b[1])^2 + (a[2] - b[2])^2) < 0.05) }'; then
      still=$((still + 1))
    else
      still=0
    fi
    if [ "$still" -ge 3 ]; then walk_held=1; break; fi
    last=$here
    past "$most" && break
  done
  xdotool keyup w
  settle
}

# inch_to X Z NEAR: walks to within NEAR m of (X, Z) in short steps (a fifth of a second of W each, aimed
# afresh), for a place indoors that a walk's half second between probe lines would overshoot; at most 25 steps.
inch_to() {
  local x=$1 z=$2 near=$3
  for _ in $(seq 25); do
    fresh_probe
    awk -v d="$(distance_to "$x" "$z")" -v n="$near" 'BEGIN { exit !(d <= n) }' && return 0
    turn_to "$x" "$z"
    hold_key w 0.2
  done
  return 1
}
# host_command LINE: has the stand-in's game host run LINE from its probe command file (the service's log
# answers it); prints its answer ("done", "refused: …").
host_command() {
  local before
  before=$(grep -cF 'probe command: ' "$out/service.log" 2>/dev/null || true)
  echo "$1" >>"$host_commands"
  for _ in $(seq 300); do
    [ "$(grep -cF 'probe command: ' "$out/service.log" 2>/dev/null || true)" -gt "$before" ] && break
    sleep 0.1
  done
  [ "$(grep -cF 'probe command: ' "$out/service.log" 2>/dev/null || true)" -gt "$before" ] || { echo "no answer"; return 1; }
  grep -F 'probe command: ' "$out/service.log" | tail -n 1 | sed 's/.*probe command: [^:]*: //'
}
# The stand-in's id of the player's account, which names his knight on the game host.
account_id() { json "[a['id'] for a in d['accounts'] if a['email'] == '$email'][0]"; }
# put_at X Z [FACING]: stands the knight at (X, Z) on the game host, and waits for the game's probe line to
# show him there; facing FACING (radians; forward is (−sin h, −cos h)) he is turned with the mouse, since his
# own input turns him on the host each tick. put_refused says why not.
put_at() {
  local member
  member=$(account_id)
  put_refused=$(host_command "put ${member:-none} $1 $2")
  [ "$put_refused" = "done" ] || return 1
  step_puts="${step_puts:+$step_puts; }$1 $2"
  for _ in $(seq 20); do
    fresh_probe || break
    above 0.5 "$(distance_to "$1" "$2")" && break
  done
  if ! above 0.5 "$(distance_to "$1" "$2")"; then
    put_refused="the host stood him there, but the game shows him at $(knight_at | cut -d' ' -f1-2)"
    return 1
  fi
  [ -n "${3:-}" ] && turn_to $(awk -v x="$1" -v z="$2" -v h="$3" 'BEGIN { printf "%.3f %.3f", x - 20 * sin(h), z - 20 * cos(h) }')
  fresh_probe && fresh_probe
}
# wait_field NAME TEXT [LINES]: waits up to LINES fresh probe lines (20) for field NAME to start with TEXT;
# wait_field_not the same for it to start otherwise.
wait_field() {
  for _ in $(seq "${3:-20}"); do
    fresh_probe || return 1
    [[ "$(field "$1")" == "$2"* ]] && return 0
  done
  return 1
}
wait_field_not() {
  for _ in $(seq "${3:-20}"); do
    fresh_probe || return 1
    [[ "$(field "$1")" == "$2"* ]] || return 0
  done
  return 1
}
# sheathe, draw: puts the sword away (folk shy from bare steel, a rower needs his hands) or draws it, from what
# the probe says of it (its key toggles).
sword_to() {
  fresh_probe
  [ "$(field sword)" = "$1" ] && return 0
  keys x
  wait_field sword "$1" 10
}
sheathe() { sword_to sheathed; }
draw() { sword_to drawn; }
# press_at PROMPTS: presses E when the action prompt matches PROMPTS (a pattern such as "OpenDoor|Barred"),
# looking at a few fresh lines; 1 when it never does.
press_at() {
  for _ in 1 2 3 4; do
    fresh_probe
    if [[ "$(field prompt)" =~ ^($1) ]]; then
      keys e
      return 0
    fi
  done
  return 1
}
# press_fixture PROMPTS: press_at for a door's or a household container's prompt. A person he faces within
# reach takes the use key before the fixtures (TalkTo): as a player would, he turns on the spot, first to put
# the probe's nearest person behind him, then a quarter turn either way from there, and presses at the
# fixture's prompt when it shows (a door or a container answers the press whichever way he faces). 1 when it
# never shows.
press_fixture() {
  local px pz kx kz turn
  press_at "$1" && return 0
  for turn in 0 1.5708 -1.5708; do
    [[ "$(field prompt)" == TalkTo* ]] || return 1
    read -r px pz _ <<<"$(field person)"
    read -r kx kz _ <<<"$(knight_at)"
    [ -z "$px" ] || [ "$px" = none ] && return 1
    # The point 2 m from him on the far side from the person, turned by TURN radians about him.
    turn_to $(awk -v kx="$kx" -v kz="$kz" -v px="$px" -v pz="$pz" -v t="$turn" 'BEGIN { dx = kx - px; dz = kz - pz;
      l = sqrt(dx * dx + dz * dz); if (l < 0.01) { dx = 1; dz = 0; l = 1 } dx /= l; dz /= l;
      rx = dx * cos(t) - dz * sin(t); rz = dx * sin(t) + dz * cos(t); printf "%.2f %.2f", kx + 2 * rx, kz + 2 * rz }')
    press_at "$1" && return 0
  done
  return 1
}
# shot_behind NAME: the picture from behind the knight (P: the camera over his shoulder), then back to his eyes.
shot_behind() {
  keys p
  sleep 3
  shot "$1"
  keys p
}
# along X Z DX DZ D: the point D metres from (X, Z) along (DX, DZ).
along() { awk -v x="$1" -v z="$2" -v dx="$3" -v dz="$4" -v d="$5" 'BEGIN { printf "%.2f %.2f", x + d * dx, z + d * dz }'; }
# above A B: whether A > B (two numbers).
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
height() { field at | awk '{ print $2 }'; }

distance_to() {  # X Z: the knight's distance to (X, Z), m
  awk -v p="$(knight_at)" -v x="$1" -v z="$2" 'BEGIN { split(p, a, " "); printf "%.2f", sqrt((x - a[1])^2 + (z - a[2])^2) }'
}
# go_to X Z NEAR SECONDS: walks to within NEAR m of (X, Z) in legs of a few seconds; a leg that ends with the
# knight held backs him off and steps him aside, to the right and the left by turns. 1 at once when he falls;
# with stop_at_foe set, 2 when a foe has come within that many metres of him.
go_to() {
  local x=$1 z=$2 near=$3 most=$4 side=d go_tick go_clock now
  go_tick=$(game_tick)
  go_clock=$(date +%s)
  while :; do
    walk_to "$x" "$z" "$near" 8
    awk -v d="$(distance_to "$x" "$z")" -v n="$near" 'BEGIN { exit !(d <= n + 0.3) }' && return 0
    if [ -n "${stop_at_talk:-}" ] && [[ "$(field prompt)" == TalkTo* ]]; then return 0; fi
    if [ -n "${stop_at_prompt:-}" ] && [[ "$(field prompt)" =~ ^($stop_at_prompt) ]]; then return 0; fi
    [ "$(field life)" = alive ] || return 1
    if [ -n "${stop_at_foe:-}" ] && foe_within "$stop_at_foe"; then return 2; fi
    now=$(game_tick)
    [ $(( ${now:-0} - ${go_tick:-0} )) -ge $((most * 30)) ] && return 1
    [ $(($(date +%s) - go_clock)) -ge $((most * 10)) ] && return 1
    if [ "$walk_held" = 1 ]; then
      hold_key s 0.6
      hold_key "$side" 1.2
      if [ "$side" = d ]; then side=a; else side=d; fi
    fi
  done
}
# A panel's close leaves the pointer free, and the game then shows its pause page, a frame or a few later (as
# it does when its window loses the focus): back to the game with a click below the page ("Click anywhere to
# go back"), which gives the game the pointer again (Escape would leave it free, and the page would come back).
# Online, where the page is taller (the party), the click goes beside it (back_x).
back_to_game() {
  local screens
  screens=$(count_log 'flow] screen: Play')
  wait_new 'flow] screen: Play' "$screens" 30
  grep -F 'flow] screen: Play' "$log" | tail -n 1 | grep -qF 'Some(Pause)' || return 0
  click "${back_x:-480}" 505
  wait_log_last 'flow] screen: Play' 'screen: Play None' 100
}
door_state_is() {  # ID STATE: waits for the nearest door to be door ID in STATE ("open", "shut")
  for _ in $(seq 10); do
    fresh_probe
    field door | awk -v id="$1" -v s="$2" '{ exit !($1 == id && $6 == s) }' && return 0
  done
  return 1
}

# A shop of a keeper at (X, Z) (shop_with X Z SITE): walked up to until his TalkTo prompt shows (SITE, a probe field
# name, gives his place afresh), E opens his talk, and its trade reply his shop. 0 when the shop shows; else
# shop_failed says what the last try came to (a keeper who fears the knight, a wanted man, offers only his
# farewell: his words tell it).
shop_with() {
  local px=$1 pz=$2 site=$3 talks shops reply
  shop_failed="no try"
  for _ in 1 2 3; do
    stop_at_talk=1 go_to "$px" "$pz" 2.2 60
    read -r px pz _ <<<"$(field "$site")"
    [[ "$(field prompt)" == TalkTo* ]] || turn_to "$px" "$pz"
    fresh_probe
    if [[ "$(field prompt)" != TalkTo* ]]; then
      shop_failed="no TalkTo prompt at him (prompt $(field prompt), the knight at $(knight_at))"
      continue
    fi
    talks=$(count_log 'panel: Talk')
    keys e
    if ! wait_new 'panel: Talk' "$talks" 150; then
      shop_failed="E at \"$(field prompt)\" opened no talk"
      continue
    fi
    # His words and replies come a few frames after the panel, from the game host's answer to the talk.
    wait_field_not reply none 6 || true
    # His talk, not that of someone who stepped between.
    if [ "$(field talk)" != "$(field "$site" | awk '{ print $3 }')" ]; then
      shop_failed="the talk was with $(field talk), not him"
      close_panels
      back_to_game
      continue
    fi
    reply=$(field reply)
    if [ -n "$reply" ] && [ "$reply" != none ]; then
      shops=$(count_log 'panel: Shop')
      keys "$reply"
      wait_new 'panel: Shop' "$shops" 150 && return 0
      shop_failed="his trade reply ($reply) opened no shop ($(grep -F 'panel: ' "$log" | tail -n 1 | sed 's/.*panel: //'))"
    else
      shop_failed="his talk offered no trade reply (said: $(field said); feed: $(field feed))"
    fi
    close_panels
    back_to_game
  done
  return 1
}

# --- the steps -------------------------------------------------------------------------------------------
# The menus are walked at a window of 960 by 540, where the pictures below are taken, with the pointer where a
# person would click.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; settle; sleep 0.3; }
email=newcomer@example.org
password='lantern quiet orchard'
# json EXPRESSION: a value of the stand-in's kept state (what the account service holds of what was made).
json() { python3 -c "import json, sys; d = json.load(open(sys.argv[1])); print($1)" "$service_state/state.json" 2>/dev/null; }

# make_world: on the new world page, a world of the name and the buttons given (world.sh).
make_world() {  # NAME TIME-OF-DAY-BUTTON-X [DAY-LENGTH-BUTTON-X [DIFFICULTY-BUTTON-X]]
  click 480 325 && click 382 269
  click 670 77 && typed "$1"
  click 697 170
  [ -n "${4:-}" ] && click "$4" 126
  click "$2" 316
  [ -n "${3:-}" ] && click "$3" 360
  click 676 404
  click 248 489
}
world_rules() {  # NAME [RULE]: the rule (timeOfDay) of the account's world NAME, as the service keeps it
  json "[w['rules']['${2:-timeOfDay}'] for a in d['accounts'] for w in a['worlds'] if w['name'] == '$1'][0]"
}
# in_play: waits for play and two fresh probe lines.
in_play() {
  local before
  before=$(count_log 'screen: Play None')
  wait_new 'screen: Play None' "$before" 1800 && fresh_probe && fresh_probe
}


# The fight's helpers, also the joiner's.
# aim_at X Z: one turn of the mouse towards (X, Z) from the facing the last probe line gives.
aim_at() {
  local diff
  diff=$(facing_diff "$1" "$2" "$(knight_at)")
  awk -v d="$diff" 'BEGIN { exit !(d < 0.1 && d > -0.1) }' && return 0
  turn_by "$diff"
  settle
}
foe_health() {  # ID: the health of foe ID as the probe's foes list it, "-" when it is not among them
  field foes | tr ',' '\n' | awk -v id="$1" '$2 == id { h = $5 } END { print (h != "" ? h : "-") }'
}
# foe_to_strike: of the foes the probe lists ("kind id x z health"), the most hurt within the sword's reach
# (2.4 m), else the nearest.
foe_to_strike() {
  field foes | tr ',' '\n' | grep -v '^ *none' | awk -v p="$(knight_at)" 'BEGIN { split(p, k, " ") }
    { d = sqrt(($3 - k[1])^2 + ($4 - k[2])^2); if (near == "" || d < low) { near = $0; low = d }
      if (d <= 2.4 && (hurt == "" || $5 + 0 < least)) { hurt = $0; least = $5 + 0 } }
    END { print (hurt != "" ? hurt : near) }'
}
# blow_count_in LOG, felled_count_in LOG: how many blows on foes, and how many foes felled, that game's play line
# has told (by anyone: its blow and felled fields, "ATTACKER TARGET … #COUNT").
blow_count_in() { play_field_in "$1" blow | sed -n 's/.*#\([0-9]*\)$/\1/p'; }
felled_count_in() { play_field_in "$1" felled | sed -n 's/.*#\([0-9]*\)$/\1/p'; }
# foe_within R: whether a foe the probe lists stands within R m of the knight.
foe_within() {
  field foes | tr ',' '\n' | grep -v '^ *none' | awk -v p="$(knight_at)" -v r="$1" 'BEGIN { split(p, k, " ") }
    { if (sqrt(($3 - k[1])^2 + ($4 - k[2])^2) <= r) near = 1 } END { exit !near }'
}
# within_reach: of the foes the probe lists, the one to strike (foe_to_strike: kind, id, fx, fz) faced at once
# (one turn of the mouse: a wolf does not wait for a careful aim); 0 when he stands within the sword's reach of it,
# else 1 once he has stepped towards it (or, with no foe about, read a fresh line).
within_reach() {
  read -r kind id fx fz _ <<<"$(foe_to_strike)"
  if [ -z "$kind" ] || [ "$kind" = none ]; then
    fresh_probe
    return 1
  fi
  aim_at "$fx" "$fz"
  if above "$(distance_to "$fx" "$fz")" 2.4; then
    hold_key w 0.4
    fresh_probe
    return 1
  fi
}


# leave_house: when the probe finds the knight in a room, out through the nearest door: walked up to until its
# prompt shows, opened with E when shut (from inside a door always gives way), and 2 m out past it. 1 when he
# is still inside.
leave_house() {
  local door id dx dz nx nz state ox oz
  fresh_probe
  [ "$(field indoors)" = none ] && return 0
  door=$(field door)
  [ -z "$door" ] || [ "$door" = none ] && return 1
  read -r id dx dz nx nz state _ <<<"$door"
  read -r ox oz <<<"$(along "$dx" "$dz" "$nx" "$nz" -0.8)"
  stop_at_prompt='OpenDoor|ShutDoor' go_to "$ox" "$oz" 0.4 40
  turn_to "$dx" "$dz"
  [ "$state" = shut ] && press_fixture OpenDoor && door_state_is "$id" open
  read -r ox oz <<<"$(along "$dx" "$dz" "$nx" "$nz" 2.0)"
  walk_to "$ox" "$oz" 0.4 15
  fresh_probe
  [ "$(field indoors)" = none ]
}

# go_in_at X Z: into the house whose door is nearest (X, Z), a front door facing the street (−z): stood 2 m
# before it (a start spot), walked up to until its prompt shows, opened with E when shut, and walked through
# 2 m into the room. 1 when he is not in a room after it, with go_in_failed saying why.
go_in_at() {
  local door id dx dz nx nz state ox oz
  go_in_failed=""
  if ! put_at "$1" "$(awk -v z="$2" 'BEGIN { print z - 2 }')" 3.1416; then
    go_in_failed="could not stand him before the door at $1 $2: $put_refused"
    return 1
  fi
  door=$(field door)
  read -r id dx dz nx nz state _ <<<"$door"
  if [ -z "${id:-}" ] || [ "$id" = none ]; then
    go_in_failed="no door by $1 $2"
    return 1
  fi
  read -r ox oz <<<"$(along "$dx" "$dz" "$nx" "$nz" 1.0)"
  stop_at_prompt='OpenDoor|ShutDoor' go_to "$ox" "$oz" 0.5 30
  turn_to "$dx" "$dz"
  if [ "$state" = shut ] && ! { press_fixture OpenDoor && door_state_is "$id" open; }; then
    go_in_failed="the door $id at $dx $dz did not open to E (prompt \"$(field prompt)\")"
    return 1
  fi
  read -r ox oz <<<"$(along "$dx" "$dz" "$nx" "$nz" -2.0)"
  walk_to "$ox" "$oz" 0.4 15
  fresh_probe
  if [ "$(field indoors)" = none ]; then
    go_in_failed="through the door $id he came to $(knight_at | cut -d' ' -f1-2), in no room"
    return 1
  fi
}

# quit: the pause page's Quit; the game ends by itself.
# quit_game PID [Y]: the Quit button at Y (371 on the page alone; online, below the party, lower).
quit_game() {
  local pid=$1 i
  click 480 "${2:-371}"
  for i in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then return 1; fi
  wait "$pid"
}

# host: the same player starts the game again, signs in (or is signed in by the kept session) and plays Daybreak
# on the game host, the day world (at night the merchant's talk is "Not here, not now", and the joiner trades
# with him): the game's code.
sign_in() {
  for _ in $(seq 900); do last_screen | grep -qE 'menu screen: (SignIn|Main):' && break; sleep 0.1; done
  sleep 1
  if last_screen | grep -qF 'menu screen: SignIn:'; then
    typed "$email" && keys Tab && typed "$password" && keys Return
    screen Main
  fi
  sleep 3
  if last_screen | grep -qF 'Main: Ombrevel | Sign in'; then
    keys Return && screen SignIn && typed "$email" && keys Tab && typed "$password" && keys Return
  fi
  page 'Main: Ombrevel | Play'
}
# Its sound goes to SDL's disk driver (the voice step reads what its mixer played), to no file.

# --- the online steps' helpers: another game's probe lines and windows ------------------------------------
# probe_in LOG [KIND]: the newest line of a game's log of that kind ("probe", the default, or "probe play");
# field_in LOG NAME and play_field_in LOG NAME: a field of it; play_field NAME: of the game taking the keys.
probe_in() { grep -F "${2:-probe}: " "$1" 2>/dev/null | tail -n 1 | sed "s/.*${2:-probe}: //"; }
field_in() { probe_in "$1" | tr '|' '\n' | sed -n "s/^ *$2 \(.*\)$/\1/p" | sed 's/ *$//'; }
play_field_in() { probe_in "$1" 'probe play' | tr '|' '\n' | sed -n "s/^ *$2 \(.*\)$/\1/p" | sed 's/ *$//'; }
play_field() { play_field_in "$log" "$1"; }
# fresh_probe_in LOG: waits for a probe line of that game written after this call.
fresh_probe_in() {
  local before
  before=$(grep -cF 'probe: ' "$1" 2>/dev/null || true)
  for _ in $(seq 300); do [ "$(grep -cF 'probe: ' "$1" 2>/dev/null || true)" -gt "$before" ] && return 0; sleep 0.1; done
  return 1
}
# beast_health_in LOG ID: the health of foe ID as that game's probe lists it among the foes, "-" when not.
beast_health_in() { field_in "$1" foes | tr ',' '\n' | awk -v id="$2" '$2 == id { h = $5 } END { print (h != "" ? h : "-") }'; }
# take NAME: that game takes the keys, its window back to 960 by 540 on top (the clicks of back_to_game and the
# menus are placed for that size; the join step left both windows at 640 by 360).
take() {
  use "$1"
  xdotool windowsize "$window" 960 540 windowmove "$window" 0 0 windowraise "$window" >/dev/null 2>&1
  use "$1"
  sleep 1
}
# shot_of WINDOW NAME: a picture of a window that need not take the keys.
shot_of() {
  xdotool windowraise "$1" >/dev/null 2>&1
  sleep 0.5
  "$shot_tool" "id:$1" "$out/$2.png" >/dev/null 2>&1
}


# --- a Waves game to its card, and the board: the host's game before it hosts ------------------------------
# swing: one blow of the sword, the left button held a good part of a frame (a press let go within the same
# frame is not seen by a slow game).
swing() { xdotool mousedown 1; sleep 0.35; xdotool mouseup 1; sleep 0.2; }
# heavy_swing: one charged blow of the sword: the left button held through the swing's wind-up and a full charge
# (45 ticks of play, a second and a half, by the game's own lines; 10 s of the clock at most), the foe to strike
# faced afresh from the newest line before it is let go.
heavy_swing() {
  local t0 now kind id fx fz
  t0=$(game_tick)
  t0=${t0:-0}
  xdotool mousedown 1
  for _ in $(seq 100); do
    sleep 0.1
    now=$(game_tick)
    [ -n "$now" ] && [ $((now - t0)) -ge 45 ] && break
  done
  read -r kind id fx fz _ <<<"$(foe_to_strike)"
  [ -n "$kind" ] && [ "$kind" != none ] && face "$fx" "$fz"
  xdotool mouseup 1
  sleep 0.2
}
# fight_foes UNTIL SECONDS: faces the nearest foe of the probe's list and strikes it, walking up to it when it
# stands off, until the command UNTIL succeeds, the knight falls or SECONDS pass.
fight_foes() {
  local until=$1 most=$2 start kind id fx fz
  start=$(date +%s)
  while [ $(($(date +%s) - start)) -lt "$most" ]; do
    fresh_probe || return 1
    "$until" && return 0
    [ "$(field life)" = alive ] || return 1
    read -r kind id fx fz _ <<<"$(field foes | tr ',' '\n' | head -n 1)"
    [ -z "$kind" ] || [ "$kind" = none ] && continue
    if above "$(distance_to "$fx" "$fz")" 3.0; then
      walk_to "$fx" "$fz" 2.0 3
      continue
    fi
    face "$fx" "$fz"
    swing
    swing
    swing
  done
  return 1
}
# fend_off SECONDS: the sword drawn, he meets the foes that have closed on him (within_reach: the one to strike
# faced, stepped up to, struck with a charged blow) until none stands within 10 m of him, he falls, or SECONDS of
# play pass; fended counts the foes he fells.
fend_off() {
  local start kills0
  draw
  start=$(game_tick)
  kills0=$(field kills)
  while [ $(($(game_tick) - start)) -lt $(($1 * 30)) ]; do
    fresh_probe || break
    [ "$(field life)" = alive ] || break
    foe_within 10 || break
    within_reach || continue
    heavy_swing
  done
  fresh_probe
  fended=$((${fended:-0} + $(field kills) - kills0))
}
# face X Z: one turn of the mouse towards (X, Z) from where the newest probe line has him face, without waiting
# on the lines after it (turn_to's care costs a fight its blows).
face() {
  turn_by "$(facing_diff "$1" "$2" "$(knight_at)")"
  sleep 0.2
}
# The play line's wave begun last and whether it is on ("waves 1 on alive 3 to spawn 0 next 0.0").
wave_number() { play_field waves | awk '{ print $1 }'; }
wave_one_cleared() { [ "$(wave_number)" != none ] && above "$(wave_number)" 1 || [[ "$(play_field waves)" == "1 between"* ]]; }


pause_page_open() { wait_log_last 'flow] screen: Play' 'Some(Pause)' "${1:-100}"; }
tick_in() { play_field_in "$1" tick; }
clock_moves() {  # LOG: whether the game's tick moves over two fresh lines a second or more apart
  local t0 t1
  fresh_probe_in "$1"
  t0=$(tick_in "$1")
  sleep 1.5
  fresh_probe_in "$1"
  t1=$(tick_in "$1")
  [ -n "$t0" ] && [ -n "$t1" ] && [ "$t0" != "$t1" ]
}

# verb NAME: whether the step is played (OV_PLAY_THROUGH_VERBS="gold buy law" plays only the verb steps named, to
# try a few by hand; all by default).
verb() { [ -z "${OV_PLAY_THROUGH_VERBS:-}" ] || [[ " $OV_PLAY_THROUGH_VERBS " == *" $1 "* ]]; }

# trade_in_talk STEP OPEN KEEPER PROMPT [WARES]: the trade step of a talk the step before left open (OPEN 1): its
# trade reply's digit opens the keeper's shop, the step's line tells it (with the wares his gold buys when WARES
# is 1), and the panels are closed again.
trade_in_talk() {
  local step=$1 open=$2 keeper=$3 prompt=$4 wares=${5:-0} reply shops
  if [ "$open" = 1 ]; then
    fresh_probe
    reply=$(field reply)
    shops=$(count_log 'panel: Shop')
    keys "$reply"
    if wait_new 'panel: Shop' "$shops" 150; then
      sleep 2
      fresh_probe
      shot "$step"
      ok "$step" "the talk's trade reply ($reply) opened $(grep -F 'panel: Shop' "$log" | tail -n 1 | sed 's/.*panel: //')$(
        [ "$wares" = 1 ] && echo ", the wares his gold buys: $(field wares)")"
    else
      fail "$step" "the talk's trade reply ($reply) opened no shop ($(grep -F 'panel: ' "$log" | tail -n 1 | sed 's/.*panel: //'))"
    fi
  else
    fail "$step" "no talk with a trade reply at the keeper (keeper ${keeper:-none}, prompt ${prompt:-none})"
  fi
  close_panels
  back_to_game
}

# shellcheck shell=bash
# waves: from the play screen's "Open a Waves game", a game on the Easy difficulty's own rules (standard rules:
# its set-up untouched but for "After a defeat: End the game", which changes no wave's fight), opened on the game
# service; the first wave's foes come after the 4 s before the first round, and are counted in view.
step_waves() {
  local started first_at foes fx fz seen
  if ! open_waves_game waves-setup; then
    fail waves "$waves_why"
    fail waves-end "no Waves game"
    waves_open=0
    return 1
  fi
  started=$(date +%s.%N)
  first_at=""
  wave_one_came && first_at=$(date +%s.%N)
  # Facing the nearest of them for the picture, until the frame draws its figure on the picture (the probe's
  # "seen": where the last frame drew it, a share of the picture across and down). A foe counted in view may
  # stand behind the knight, farther round than one turn of the mouse reaches (`face` turns 1.4 rad at most),
  # so the turn is made until he faces it; and one drawn may have walked off the picture's edge since. Bounded:
  # ten tries.
  seen=none
  for _ in $(seq 10); do
    fresh_probe
    read -r _ _ fx fz _ <<<"$(field foes | tr ',' '\n' | head -n 1)"
    [ -n "${fz:-}" ] && turn_to "$fx" "$fz"
    sleep 0.5
    fresh_probe
    seen=$(play_field seen)
    on_picture "$seen" && break
  done
  foes=$(play_field foes)
  shot waves
  if [ -n "$first_at" ] && ! on_picture "$seen"; then
    fail waves "wave 1's foes came ($foes in view, $(play_field waves)) but the nearest was never drawn on the picture (seen: ${seen:-none}; the foe: $(play_field beast))"
  elif [ -n "$first_at" ]; then
    ok waves "the Waves game $(field online) (Easy, standard rules) opened; wave 1's foes came $(awk -v a="$started" -v b="$first_at" 'BEGIN { printf "%.1f", b - a }') s after play began: $foes in view ($(play_field waves)), the nearest drawn at $seen of the picture"
  else
    fail waves "no foes of wave 1 in view (waves $(play_field waves), foes $(field foes))"
  fi
  waves_open=1
}

# open_waves_game [SHOT]: from the play screen, the Waves set-up on Easy with "After a defeat: End the game" and
# the name Barrow (a picture of it named SHOT when given), and Open game, until play begins; waves_why says what
# stopped it otherwise, waves_cards counts the run cards shown before it and waves_kills the kills the probe had
# counted him by its first line.
open_waves_game() {
  local plays
  waves_why=""
  if ! { screen Play && click 562 356 && screen WavesOnline; }; then
    waves_why="no Waves set-up from the play screen: $(last_screen)"
    return 1
  fi
  # The set-up's lower rows and Open game need the taller window.
  xdotool windowsize "$window" 960 720
  sleep 3
  click 553 159 && click 742 559
  # The name field, emptied first: a set-up opened again may keep the name it was given.
  click 670 110 && xdotool key --clearmodifiers --window "$window" --repeat 24 BackSpace && typed Barrow
  [ -n "${1:-}" ] && shot "$1"
  waves_cards=$(count_log 'run end: ')
  plays=$(count_log 'screen: Play None')
  click 480 644
  if ! { wait_new 'screen: Play None' "$plays" 1800 && fresh_probe; }; then
    waves_why="Open game opened no Waves game: $(grep -E 'online:|screen: ' "$log" | tail -n 2 | tr '\n' ' ')"
    xdotool windowsize "$window" 960 540
    return 1
  fi
  waves_kills=$(field kills)
  # Back to the window the steps play at (a larger one draws slower).
  xdotool windowsize "$window" 960 540
}

# wave_one_came: waits (a bounded while) for wave 1 begun and its foes in view.
wave_one_came() {
  for _ in $(seq 120); do
    fresh_probe
    [ "$(wave_number)" = 1 ] && [ "$(field foes)" != none ] && return 0
  done
  return 1
}

# on_picture SEEN: whether the probe's "seen" of a foe is a place on the picture ("0.48 0.55"), kept a little in
# from its edges, where the HUD's bars lie.
on_picture() { awk -v s="$1" 'BEGIN { n = split(s, a, " "); exit !(n == 2 && a[1] ~ /^[0-9.]+$/ && a[2] ~ /^[0-9.]+$/ &&
  a[1] > 0.05 && a[1] < 0.95 && a[2] > 0.1 && a[2] < 0.9) }'; }

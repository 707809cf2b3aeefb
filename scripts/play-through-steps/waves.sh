# shellcheck shell=bash
# waves: from the play screen's "Open a Waves game", a game on the Easy difficulty's own rules (standard rules:
# its set-up untouched but for "After a defeat: End the game", which changes no wave's fight), opened on the game
# service; the first wave's foes come after the 4 s before the first round, and are counted in view.
step_waves() {
  local started first_at foes fx fz seen
  if ! { screen Play && click 562 356 && screen WavesOnline; }; then
    fail waves "no Waves set-up from the play screen: $(last_screen)"
    fail waves-end "no Waves game"
    waves_open=0
    return 1
  fi
  # The set-up's lower rows and Open game need the taller window.
  xdotool windowsize "$window" 960 720
  sleep 3
  click 553 159 && click 742 559
  click 670 110 && typed Barrow
  shot waves-setup
  click 480 644
  if ! { wait_log 'screen: Play None' 1800 && fresh_probe; }; then
    fail waves "Open game opened no Waves game: $(grep -E 'online:|screen: ' "$log" | tail -n 2 | tr '\n' ' ')"
    fail waves-end "no Waves game"
    xdotool windowsize "$window" 960 540
    waves_open=0
    return 1
  fi
  # Back to the window the steps play at (a larger one draws slower).
  xdotool windowsize "$window" 960 540
  started=$(date +%s.%N)
  first_at=""
  for _ in $(seq 120); do
    fresh_probe
    if [ "$(wave_number)" = 1 ] && [ "$(field foes)" != none ]; then
      first_at=$(date +%s.%N)
      break
    fi
  done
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

# on_picture SEEN: whether the probe's "seen" of a foe is a place on the picture ("0.48 0.55"), kept a little in
# from its edges, where the HUD's bars lie.
on_picture() { awk -v s="$1" 'BEGIN { n = split(s, a, " "); exit !(n == 2 && a[1] ~ /^[0-9.]+$/ && a[2] ~ /^[0-9.]+$/ &&
  a[1] > 0.05 && a[1] < 0.95 && a[2] > 0.1 && a[2] < 0.9) }'; }

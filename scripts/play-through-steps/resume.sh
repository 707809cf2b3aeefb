# shellcheck shell=bash
# resume: the joiner presses the pause key (Pause): his pause wish holds the host's world, whose game shows the
# banner "Paused by …" with its "Resume the world" button, its clock held (the probe's simulation tick the same
# over several lines: the world's time of day never moves, so its day phase would not tell). While the banner
# offers its button the host's game lets the pointer go, and the host clicks the banner's button with the mouse
# where the probe places it; the banner goes, and both games' ticks move again.
# pause_page_open: waits for the pause page over the game (its menu line), 1 when it does not come.
step_resume() {
  local banner="" button d0 d1 moved_host=0 moved_joiner=0
  take joiner
  back_to_game
  keys Pause
  for _ in $(seq 60); do
    fresh_probe_in "$host_log"
    banner=$(play_field_in "$host_log" banner)
    [[ "$banner" == "Paused by "* ]] && break
  done
  if [[ "$banner" != "Paused by "* ]]; then
    shot_of "$host_window" resume
    fail resume "the joiner's pause key showed no banner on the host (banner ${banner:-none}, the host's screen $(field_in "$host_log" screen:))"
    return
  fi
  # Held: the host's tick the same over lines 2 s apart.
  fresh_probe_in "$host_log"
  d0=$(tick_in "$host_log")
  sleep 2
  fresh_probe_in "$host_log"
  d1=$(tick_in "$host_log")
  take host
  back_to_game
  sleep 2
  shot resume-held
  if [ -z "$d0" ] || [ "$d0" != "$d1" ]; then
    fail resume "the host shows \"$banner\" but its world goes on (tick ${d0:-none} then ${d1:-none})"
    return
  fi
  fresh_probe
  button=$(play_field resume)
  if [ -z "$button" ] || [ "$button" = none ]; then
    fail resume "the host's banner \"$banner\" shows no resume button (the host's screen $(field screen:))"
    return
  fi
  # While the banner offers its button the game lets the pointer go (the world is held: nothing needs it), and
  # the host clicks the button where the probe's resume places it in the window, as a player would.
  resumed_by="a left click on the banner's own \"Resume the world\" at $button"
  clicked_on=$(grep -F 'flow] screen: Play' "$log" | tail -n 1 | sed 's/.*screen: //')
  # shellcheck disable=SC2086
  xdotool mousemove --window "$window" $button click 1
  settle
  for _ in $(seq 30); do
    fresh_probe
    [ "$(play_field banner)" = none ] && break
  done
  back_to_game
  clock_moves "$host_log" && moved_host=1
  clock_moves "$joiner_log" && moved_joiner=1
  sleep 1
  shot resume
  if [ "$(play_field banner)" = none ] && [ "$moved_host" = 1 ] && [ "$moved_joiner" = 1 ]; then
    ok resume "the joiner's pause held the host's world (\"$banner\", tick $d0 held 2 s); $resumed_by resumed it (the host's screen as he clicked: $clicked_on), and both worlds move again (tick $(tick_in "$host_log") on the host, $(tick_in "$joiner_log") on the joiner)"
  else
    fail resume "after Resume the world ($resumed_by) on \"$banner\": banner $(play_field banner), the host's world moving $moved_host, the joiner's $moved_joiner"
  fi
}


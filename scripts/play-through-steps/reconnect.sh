# shellcheck shell=bash
step_reconnect() {
  # reconnect: the host's player quits, then the stand-in goes (what the first scripts/play did when its game
  # ended); the joiner's feed says the link dropped and is being tried again. Each window that loses the focus
  # shows its game's pause page: the host's is where its Quit is, the joiner's is closed again before the
  # stand-in goes, so that his picture shows the feed over the game. The feed's line lasts a few seconds: the
  # picture is taken as soon as the probe reads it.
  use host
  xdotool windowsize "$host_window" 960 540
  sleep 2
  grep -F 'screen: Play' "$log" | tail -n 1 | grep -qF 'Some(Pause)' || { keys Escape; wait_log_last 'screen: Play' 'Some(Pause)' 300; }
  sleep 1
  # The host's page: below his party, Resume the world while a pause holds the world, Back to game, Settings, Main
  # menu, Quit.
  if grep -F 'menu screen: Pause: ' "$log" | tail -n 1 | grep -qF 'Resume the world'; then quit_y=482; else quit_y=458; fi
  quit_game "$host_pid" "$quit_y" || kill "$host_pid" 2>/dev/null
  use joiner
  # Back to the whole size, on the screen (a window reaching past its edge cannot be read back for the picture).
  xdotool windowsize "$joiner_window" 960 540 windowmove "$joiner_window" 0 0
  sleep 2
  back_to_game
  reconnecting=0
  if [ "$joined" = 1 ]; then
    stop_service
    for _ in $(seq 120); do
      fresh_probe || sleep 1
      if field feed | grep -qF 'The connection dropped: reconnecting'; then reconnecting=1; break; fi
    done
  fi
  sleep 0.5
  shot reconnect
  if [ "$reconnecting" = 1 ]; then
    ok reconnect "with the host gone the joiner's feed says \"$(field feed)\" ($(field screen:))"
  else
    fail reconnect "no reconnecting line on the joiner's feed: $(field feed); $(grep -F 'online:' "$log" | tail -n 1)"
  fi
}

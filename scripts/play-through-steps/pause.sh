# shellcheck shell=bash
step_pause() {
  # pause: Escape, the pause page over the game.
  pauses=$(count_log 'screen: Play Some(Pause)')
  keys Escape
  if wait_new 'screen: Play Some(Pause)' "$pauses" 300; then
    sleep 3
    shot pause
    ok pause "Escape opened $(grep -F 'menu screen: Pause' "$log" | tail -n 1 | sed 's/.*menu screen: //')"
  else
    fail pause "Escape opened no pause page: $(grep -F 'screen: ' "$log" | tail -n 1)"
  fi
}

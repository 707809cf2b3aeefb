# shellcheck shell=bash
# leaderboard: from the run's card (its Main menu) the title's Leaderboards, its Waves tab: the knight at his rank,
# his run's wave.
step_leaderboard() {
  local line
  # The card's Main menu, unless the game has already gone back to the menus with the game's end.
  last_screen | grep -qF 'menu screen: RunEnd:' && click 350 345
  if page 'Main: Ombrevel | Play' && click 480 327 && screen Boards && click 142 131 &&
    wait_log 'leaderboard: waves: ' 300; then
    sleep 2
    shot leaderboard
    line=$(grep -F 'leaderboard: waves: ' "$log" | tail -n 1 | sed 's/.*leaderboard: waves: //')
    if [[ "$line" == *" Kay "* ]]; then
      ok leaderboard "the Waves board shows Kay at his rank: $line"
    else
      fail leaderboard "the Waves board does not show Kay: $line"
    fi
  else
    shot leaderboard
    fail leaderboard "no Waves board: $(last_screen); $(grep -F 'leaderboard: ' "$log" | tail -n 1)"
  fi
  click 76 480
  page 'Main: Ombrevel | Play'
}

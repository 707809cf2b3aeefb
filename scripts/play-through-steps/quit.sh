# shellcheck shell=bash
step_quit() {
  if quit_game "$solo_pid"; then
    ok quit "Quit on the pause page ended the game (status 0)"
  else
    fail quit "the game did not end on Quit: $(tail -n 2 "$log")"
    kill "$solo_pid" 2>/dev/null
  fi
}

# shellcheck shell=bash
# world: a name; Classic, and on the advanced World step "Always night" and "Always clear"; Make world; Play. The
# world opens at midnight (the forge step is played there, forge.sh). The shop keeps its hours by day, so the
# street is then walked in a second world, made "Always day" with the short days and "Easy" from the pause page's
# Main menu, which opens at noon. The knight step's line is printed here, once the knight is in the world.
step_world() {
  world_ok=0
  make_world Nightfall 744
  night_rules=$(world_rules Nightfall)
  if screen Main && keys Return && screen Play && click 74 339 && in_play; then
    # The knight in the world wears the looks made in the creator.
    world_looks=$(field looks)
    if [ "$knight_made" = 1 ] && [ -n "${looks:-}" ] && [ "$world_looks" = "$looks" ]; then
      ok knight "Kay made with hair two styles on, auburn, a moustache; the knight in the world has the looks made in the creator ($world_looks)"
    elif [ "$knight_made" = 1 ]; then
      fail knight "the knight in the world has looks ${world_looks:-none}, made with ${looks:-none}"
    fi
    night=$(field day)
    sleep 4
    shot world
    awk -v d="$night" 'BEGIN { exit !(d > 0.70 && d < 0.76) }' && world_ok=1
  else
    fail knight "never in play: $(grep -F 'screen: ' "$log" | tail -n 1)"
  fi
  # The forge step in the night world (its line comes after the door step's).
  if [ "$world_ok" = 1 ] && verb forge; then
    forge_step
    forge_puts=$step_puts
    step_puts=""
  fi
  # The second world, from the pause page's Main menu, the play screen's New world, and the world chosen there.
  keys Escape && wait_log 'screen: Play Some(Pause)' 300 && click 480 323
  if screen Main && keys Return && screen Play && click 177 339 && screen NewWorld; then
    # Its days are the short ones, "12 min": the law's reports fall due two game hours after a deed, and the game
    # runs its ticks slower than the clock on a software GPU. Its difficulty is "Easy", a newcomer's first
    # world: fewer, weaker wolves in the wood, whose pack a knight of no skill yet fights one against several.
    make_world Daybreak 632 612 553
    day_rules="$(world_rules Daybreak), day length: $(world_rules Daybreak dayLength), difficulty: $(world_rules Daybreak preset)"
    # A world made from the play screen goes back to it.
    if screen Play && click 97 329 && click 74 371 && in_play; then
      day=$(field day)
      # The knight in the daylight from behind him (P: the camera over his shoulder), then back to his eyes.
      keys p
      sleep 3
      shot knight-world
      keys p
      awk -v d="$day" 'BEGIN { exit !(d > 0.20 && d < 0.26) }' || world_ok=0
    else
      world_ok=0
    fi
  else
    world_ok=0
  fi
  if [ "$world_ok" = 1 ]; then
    ok world "Nightfall (time of day: $night_rules) opened at night, day phase $night (0.73 is midnight); Daybreak (time of day: $day_rules) at noon, $day"
  else
    fail world "Nightfall (time of day: ${night_rules:-?}) opened at day phase ${night:-none}, Daybreak (${day_rules:-?}) at ${day:-none}: not at 0.73 and 0.23"
  fi
  sleep 3
}

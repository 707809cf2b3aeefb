# shellcheck shell=bash
# talk: the merchant, the keeper of the town's stall in the first street, whom the probe places. The walk goes in
# legs, each aimed afresh from the probe, stepping aside from a tree or a passer-by that holds the knight, and
# stops as soon as the TalkTo prompt shows: a person the knight walks into is pushed away. A keeper further off
# than the street is walked to down the lane the houses of the block leave clear at x = 20 (the sample chunks'
# houses span 8 to 16 and 24 to 32 m of each chunk's x) before the walk turns to him. E opens the talk, whose
# person (the probe's talk) must be the keeper. Away from his stall the keeper offers no trade: the talk is left,
# and he is walked up to at his stall again, up to four times; the talk the trade step needs is left open.
step_talk() {
  local px pz talks index
  talk_done=0
  talk_open=0
  keeper=$(field keeper)
  prompt=none
  reply=none
  if [ -z "$keeper" ] || [ "$keeper" = none ]; then
    fail talk "no stall's keeper about (the knight at $(knight_at))"
    return
  fi
  # Folk shy from a bare sword and walk away from the knight who comes at them with one (the game says so in its
  # feed, "X sheathes it"): he sheathes it first, when the probe says it is out.
  sheathe
  read -r px pz index <<<"$keeper"
  if above "$(distance_to "$px" "$pz")" 30; then
    go_to 20 "$(awk -v z="$pz" 'BEGIN { print z + 12 }')" 2.5 150
  fi
  for _ in $(seq 4); do
    read -r px pz index <<<"$(field keeper)"
    stop_at_talk=1 go_to "$px" "$pz" 2.2 60
    read -r px pz index <<<"$(field keeper)"
    [[ "$(field prompt)" == TalkTo* ]] || turn_to "$px" "$pz"
    fresh_probe
    prompt=$(field prompt)
    [[ "$prompt" == TalkTo* ]] || continue
    shot talk-prompt
    talks=$(count_log 'panel: Talk')
    keys e
    wait_new 'panel: Talk' "$talks" 150 || continue
    fresh_probe
    if [ "$(field talk)" != "$index" ]; then
      # Someone else stepped before him: not the keeper's talk.
      close_panels
      back_to_game
      continue
    fi
    if [ "$talk_done" = 0 ]; then
      sleep 2
      shot talk
      ok talk "the prompt \"$prompt\" at the stall's keeper $index at $px $pz, $(distance_to "$px" "$pz") m off; E opened $(
        grep -F 'panel: Talk' "$log" | tail -n 1 | sed 's/.*panel: //') with him (the probe's talk: $(field talk))"
      talk_done=1
    fi
    reply=$(field reply)
    if [ -n "$reply" ] && [ "$reply" != none ]; then
      talk_open=1
      return
    fi
    close_panels
    back_to_game
  done
  [ "$talk_done" = 1 ] || fail talk "no talk with the stall's keeper (keeper ${keeper:-none}, the knight at $(knight_at), prompt ${prompt:-none}, talk $(field talk))"
}

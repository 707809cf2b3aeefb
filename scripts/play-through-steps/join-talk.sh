# shellcheck shell=bash
# join-talk: the joiner walks to the merchant (the probe's keeper), his TalkTo prompt shows, and E opens the talk,
# whose person (the probe's talk) must be the keeper; what the talk shows comes from the host's answers. Away from
# his stall the keeper offers no trade: the talk is left and he is walked up to again, up to four times; the talk
# the join-trade step needs is left open.
step_join_talk() {
  local px pz index talks
  join_talked=0
  join_talk_open=0
  take joiner
  back_to_game
  sheathe
  fresh_probe
  join_keeper=$(field keeper)
  join_prompt=none
  if [ -z "$join_keeper" ] || [ "$join_keeper" = none ]; then
    fail join-talk "no stall's keeper about the joiner at $(knight_at)"
    return
  fi
  read -r px pz index <<<"$join_keeper"
  if above "$(distance_to "$px" "$pz")" 30; then
    go_to 20 "$(awk -v z="$pz" 'BEGIN { print z + 12 }')" 2.5 150
  fi
  for _ in $(seq 4); do
    read -r px pz index <<<"$(field keeper)"
    stop_at_talk=1 go_to "$px" "$pz" 2.2 60
    read -r px pz index <<<"$(field keeper)"
    [[ "$(field prompt)" == TalkTo* ]] || turn_to "$px" "$pz"
    fresh_probe
    join_prompt=$(field prompt)
    [[ "$join_prompt" == TalkTo* ]] || continue
    talks=$(count_log 'panel: Talk')
    keys e
    wait_new 'panel: Talk' "$talks" 150 || continue
    fresh_probe
    if [ "$(field talk)" != "$index" ]; then
      close_panels
      back_to_game
      continue
    fi
    if [ "$join_talked" = 0 ]; then
      sleep 2
      shot join-talk
      ok join-talk "the joiner at the prompt \"$join_prompt\" by the keeper $index at $px $pz, $(distance_to "$px" "$pz") m off; E opened $(
        grep -F 'panel: Talk' "$log" | tail -n 1 | sed 's/.*panel: //') with him (said: $(field said))"
      join_talked=1
    fi
    if [ -n "$(field reply)" ] && [ "$(field reply)" != none ]; then
      join_talk_open=1
      return
    fi
    close_panels
    back_to_game
  done
  [ "$join_talked" = 1 ] || fail join-talk "no talk with the keeper (keeper ${join_keeper:-none}, the joiner at $(knight_at), prompt ${join_prompt:-none}, talk $(field talk))"
}

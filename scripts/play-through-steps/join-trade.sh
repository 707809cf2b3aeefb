# shellcheck shell=bash
# join-trade: in the keeper's talk the join-talk step left open, its trade reply opens the shop, with the wares
# the host's answer lists.
step_join_trade() {
  local reply shops
  if [ "${join_talk_open:-0}" = 1 ]; then
    fresh_probe
    reply=$(field reply)
    shops=$(count_log 'panel: Shop')
    keys "$reply"
    if wait_new 'panel: Shop' "$shops" 150; then
      sleep 2
      fresh_probe
      shot join-trade
      ok join-trade "the talk's trade reply ($reply) opened $(grep -F 'panel: Shop' "$log" | tail -n 1 | sed 's/.*panel: //'), the wares his gold buys: $(field wares)"
    else
      fail join-trade "the talk's trade reply ($reply) opened no shop ($(grep -F 'panel: ' "$log" | tail -n 1 | sed 's/.*panel: //'))"
    fi
  else
    fail join-trade "no talk with a trade reply at the keeper (keeper ${join_keeper:-none}, prompt ${join_prompt:-none})"
  fi
  close_panels
  back_to_game
}

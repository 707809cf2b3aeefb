# shellcheck shell=bash
# trade: in the keeper's talk the talk step left open, its trade reply (its digit) opens his shop.
step_trade() {
  local shops
  if [ "${talk_open:-0}" = 1 ]; then
    fresh_probe
    reply=$(field reply)
    shops=$(count_log 'panel: Shop')
    keys "$reply"
    if wait_new 'panel: Shop' "$shops" 150; then
      sleep 2
      shot trade
      ok trade "the talk's trade reply ($reply) opened $(grep -F 'panel: Shop' "$log" | tail -n 1 | sed 's/.*panel: //')"
    else
      fail trade "the talk's trade reply ($reply) opened no shop ($(grep -F 'panel: ' "$log" | tail -n 1 | sed 's/.*panel: //'))"
    fi
  else
    fail trade "no talk with a trade reply at the stall's keeper (keeper ${keeper:-none}, prompt ${prompt:-none}, reply ${reply:-none})"
  fi
  close_panels
  back_to_game
}

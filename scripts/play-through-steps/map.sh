# shellcheck shell=bash
step_map() {
  # map: M opens the map over the game; M again closes it.
  screens=$(count_log 'play screen: Map')
  keys m
  if wait_new 'play screen: Map' "$screens" 300; then
    sleep 3
    shot map
    ok map "M opened the map ($(grep -F 'play screen: Map' "$log" | tail -n 1 | sed 's/.*play screen: //'))"
    keys m
    wait_log 'play screen: None' 100 || true
  else
    fail map "M opened no map: $(grep -F 'play screen: ' "$log" | tail -n 1)"
  fi
}

# shellcheck shell=bash
# buy: one ware bought before the theft's report is due: from the house the gold step left him in, he is stood
# in the street before the stall (a start spot, where the talk step walked up to it), its keeper (the probe's
# keeper) walked up to, his talk and its trade reply open his shop, and the cheapest ware the knight can pay for
# (the probe's wares; the rest of his gold may yet answer a fine) is bought with its row's digit: the gold less,
# the pack more, the report still waiting.
step_buy() {
  local keeper px pz wares pick gold0 gold1 pack0 pack1
  fresh_probe
  keeper=$(field keeper)
  if [ -z "$keeper" ] || [ "$keeper" = none ]; then
    fail buy "no stall's keeper to buy from (keeper ${keeper:-none})"
    return
  fi
  sheathe
  # The report falls due two game hours after the theft, a minute of a short day, and on the game host the day
  # runs at the host's pace however slowly the game draws: the walk out of the house by its door took most of
  # that minute, and the keeper feared a wanted man by the time he was reached. The start spot stands him in
  # the street from the room (the host's put takes him out of it), and only when it cannot does he walk out.
  read -r px pz _ <<<"$(field keeper)"
  if ! put_at "$(awk -v x="$px" 'BEGIN { print x + 2 }')" "$(awk -v z="$pz" 'BEGIN { print z + 5 }')" 0.3805; then
    if ! leave_house; then
      fail buy "he is in room $(field indoors) and no door lets him out (the probe's door: $(field door))"
      return
    fi
    read -r px pz _ <<<"$(field keeper)"
    put_at "$(awk -v x="$px" 'BEGIN { print x + 2 }')" "$(awk -v z="$pz" 'BEGIN { print z + 5 }')" 0.3805 || true
  fi
  if ! shop_with "$px" "$pz" keeper; then
    fail buy "no shop at the stall's keeper at $px $pz: $shop_failed (the law: $(field law))"
    return
  fi
  fresh_probe
  gold0=$(field gold)
  pack0=$(field pack)
  wares=$(field wares)
  # The cheapest he can pay for: the price is the number the row's note starts with.
  pick=$(echo "$wares" | tr ',' '\n' | awk -F: -v g="$gold0" '{ p = $2 + 0; if ($1 + 0 > 0 && p <= g && (d == "" || p < best)) { best = p; d = $1 + 0; n = $3 } }
    END { if (d) print d, best, n }')
  if [ -z "$pick" ]; then
    shot buy
    fail buy "the shop offers nothing he can pay for with $gold0 gold (wares: ${wares:-none})"
    close_panels
    back_to_game
    return
  fi
  read -r digit price name <<<"$pick"
  keys "$digit"
  gold1=$gold0
  for _ in $(seq 10); do
    fresh_probe
    gold1=$(field gold)
    [ "$gold1" != "$gold0" ] && break
  done
  pack1=$(field pack)
  shot buy
  if awk -v a="$gold1" -v b="$gold0" 'BEGIN { exit !(a < b) }' && above "$(echo "$pack1" | cut -d' ' -f2)" "$(echo "$pack0" | cut -d' ' -f2)"; then
    if [[ "$(field law)" == "reports 0 "* ]]; then
      fail buy "bought${name:+ $name} ($price): gold $gold0 -> $gold1, pack $pack0 -> $pack1, but with no report of the theft waiting (the law: $(field law))"
      close_panels
      back_to_game
      return
    fi
    ok buy "bought${name:+ $name} ($price) with $digit in the keeper's shop: gold $gold0 -> $gold1, pack (places, things) $pack0 -> $pack1; the law: $(field law)"
  else
    fail buy "$digit in the shop for${name:+ $name} ($price) left gold $gold0 -> $gold1, pack $pack0 -> $pack1"
  fi
  close_panels
  back_to_game
}


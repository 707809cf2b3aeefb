# shellcheck shell=bash
# forge: the smith, the keeper of the site "The Forge", played in the night world at midnight, its line printed
# in its place after the door step's. The day world stands at noon of its first day, when the smith's day plan
# has him hammering at his anvil out of doors behind the Forge (on that day he is at the forge inside only
# before 8.2 and after 16.3 o'clock), so it never has him in the Forge. The knight stands before the Forge's
# front (the sample town lays its smithy into the drawn house at 28 -37, whose front with its doors lies at
# z -40 and faces -z), walks up to its door until a door's prompt shows, and either opens it, walks in and is
# served by the smith where the probe's site has him (his talk, then his shop), or, at a barred door, knocks
# with E: the answer is the smith's own words through the door (the probe's said, whose speaker must be the
# site's keeper) or his talk through it (the probe's talk, the keeper again); the feed's line of the door is told
# beside it. Words of anyone else are no answer of his.
forge_x=28
forge_front=-40
forge_says() { forge_result=$1; forge_text=$2; }
forge_step() {
  local sx sz said0 feed0 talks answer door_line door id dx dz nx nz ix iz prompt smith other=""
  forge_says fail "no forge step was played"
  if ! put_at "$forge_x" "$(awk -v f="$forge_front" 'BEGIN { print f - 1.4 }')" 3.14159; then
    forge_says fail "could not stand him before the Forge's front at $forge_x $forge_front: $put_refused"
    return
  fi
  door=$(field door)
  if [ -z "$door" ] || [ "$door" = none ]; then
    forge_says fail "no door before the Forge's front (the knight at $(knight_at))"
    return
  fi
  read -r id dx dz nx nz _ <<<"$door"
  stop_at_prompt='OpenDoor|Barred|Locked' go_to "$(along "$dx" "$dz" "$nx" "$nz" 1.2 | cut -d' ' -f1)" \
    "$(along "$dx" "$dz" "$nx" "$nz" 1.2 | cut -d' ' -f2)" 0.5 60
  turn_to "$dx" "$dz"
  fresh_probe
  prompt=$(field prompt)
  case "$prompt" in
    OpenDoor*)
      keys e
      door_state_is "$id" open || { forge_says fail "E at \"$prompt\" left the Forge's door $id shut"; return; }
      read -r ix iz <<<"$(along "$dx" "$dz" "$nx" "$nz" -2.5)"
      walk_to "$ix" "$iz" 0.4 20
      read -r sx sz _ <<<"$(field 'site The Forge')"
      if [[ "$(field 'site The Forge')" != *" in "* ]]; then
        shot forge
        forge_says fail "the Forge's door $id opened (\"$prompt\"), but the smith is not in it (site: $(field 'site The Forge'))"
      elif shop_with "$sx" "$sz" 'site The Forge'; then
        sleep 2
        shot forge
        forge_says ok "the Forge's door $id opened (\"$prompt\"); inside, in room $(field indoors | cut -d' ' -f1), the smith's talk and its trade reply opened $(grep -F 'panel: Shop' "$log" | tail -n 1 | sed 's/.*panel: //')"
      else
        shot forge
        forge_says fail "inside the Forge (room $(field indoors)) no talk or shop with the smith at $sx $sz (prompt $(field prompt))"
      fi
      close_panels
      back_to_game
      ;;
    Barred* | Locked*)
      said0=$(field said)
      feed0=$(field feed)
      read -r _ _ smith _ <<<"$(field 'site The Forge')"
      talks=$(count_log 'panel: Talk')
      keys e
      # The keeper's answer is his talk through the door (its panel) or his words; the feed's line of the
      # door itself comes first and is kept beside it.
      answer=""
      door_line=""
      for _ in $(seq 20); do
        fresh_probe
        [ -z "$door_line" ] && [ "$(field feed)" != "$feed0" ] && door_line=$(field feed)
        if [ "$(field said)" != "$said0" ]; then
          if [[ "$(field said)" == *" #$smith: "* ]]; then
            answer="the smith $smith: \"$(field said)\""
            break
          fi
          other="${other:+$other; }$(field said)"
          said0=$(field said)
        fi
        if [ "$(count_log 'panel: Talk')" -gt "$talks" ] && [ "$(field talk)" = "$smith" ]; then
          answer="the smith $smith's talk through the door opened ($(grep -F 'panel: Talk' "$log" | tail -n 1 | sed 's/.*panel: //'))"
          break
        fi
      done
      [ -n "$door_line" ] && answer="${answer:-no word from inside}; the feed: \"$door_line\""
      [[ "$answer" == "no word from inside"* ]] && answer=""
      shot forge
      if [ -n "$answer" ]; then
        forge_says ok "at midnight (day $(field day)) the Forge's door $id is \"$prompt\"; E knocked, and the answer came through it: $answer"
      else
        forge_says fail "E knocked at the Forge's \"$prompt\" door $id at midnight and the smith ${smith:-?} did not answer${other:+ (words of others: $other)}${door_line:+; the feed: \"$door_line\"}"
      fi
      close_panels
      back_to_game
      ;;
    *) forge_says fail "at the Forge's door $id at $dx $dz the prompt is \"${prompt:-none}\"" ;;
  esac
}
# The forge step's line, where the steps print it, with the start spot its put gave it in the night world.
step_forge() {
  step_puts=${forge_puts:-}
  if [ "${forge_result:-}" = ok ]; then ok forge "$forge_text"; else fail forge "${forge_text:-the night world never opened}"; fi
}

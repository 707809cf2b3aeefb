# shellcheck shell=bash
# door: the nearest house door (the probe's, within 30 m of the stall where the trade left the knight), walked up
# to from outside, 1.2 m before it along its outward normal, until its prompt shows; E opens it, he walks in
# 2.5 m through it, and the probe finds him in a room drawn from inside (the interiors' indoor weight 1); he
# turns back to the door, and E at its prompt shuts it behind him.
step_door() {
  local door id dx dz nx nz prompt room ox oz ix iz
  fresh_probe
  door=$(field door)
  if [ -z "$door" ] || [ "$door" = none ]; then
    fail door "no door within 30 m of the knight at $(knight_at) (the probe's door: ${door:-none})"
    return
  fi
  read -r id dx dz nx nz _ <<<"$door"
  read -r ox oz <<<"$(along "$dx" "$dz" "$nx" "$nz" 1.2)"
  read -r ix iz <<<"$(along "$dx" "$dz" "$nx" "$nz" -2.5)"
  stop_at_prompt='OpenDoor' go_to "$ox" "$oz" 0.5 90
  turn_to "$dx" "$dz"
  # A townsman before the door takes the use key (TalkTo): he turns from him as a player would.
  if ! press_fixture OpenDoor; then
    fail door "at the door $id at $dx $dz the prompt is \"$(field prompt)\", not OpenDoor, whichever way he turned (the knight at $(knight_at))"
    return
  fi
  prompt=OpenDoor
  if ! door_state_is "$id" open; then
    fail door "E at \"$prompt\" left the door $id at $dx $dz shut (the probe's door: $(field door))"
    return
  fi
  walk_to "$ix" "$iz" 0.4 20
  room=none
  for _ in $(seq 20); do
    fresh_probe
    room=$(field indoors)
    [ "$room" != none ] && above "$(echo "$room" | awk '{ print $4 }')" 0.99 && break
  done
  if [ "$room" = none ]; then
    shot door
    fail door "through the open door $id he walked to $(knight_at), where the probe finds him in no room"
    return
  fi
  # Half a second of walking, a probe line's, is 2 m: the walk in went on to the room's back wall, out of the
  # door's reach, with the household at home between him and it. Back to 1 m inside the door, in short steps
  # (a longer walk would take him out through it), facing it.
  local walked back=""
  walked=$(knight_at | cut -d' ' -f1-2)
  read -r ix iz <<<"$(along "$dx" "$dz" "$nx" "$nz" -1.0)"
  # A loaded machine's slow frames can carry him further, behind the household's counter, where the short steps
  # do not bring him back: then he is stood there (the press that follows is still his).
  if ! inch_to "$ix" "$iz" 0.4; then
    back=$(knight_at | cut -d' ' -f1-2)
    put_at "$ix" "$iz" && back=" (stood back by the door from $back)" || back=""
  fi
  # The picture: from just inside the door, looking a little down into the room (at its back wall, where the
  # walk in ended, he saw only that wall).
  read -r ox oz <<<"$(along "$dx" "$dz" "$nx" "$nz" -5.0)"
  look_at "$ox" "$oz" 80
  shot door
  look_at "$dx" "$dz" -80
  if ! press_fixture ShutDoor; then
    fail door "inside (room $room) at $(knight_at | cut -d' ' -f1-2), $(distance_to "$dx" "$dz") m from the door $id, the prompt is \"$(field prompt)\", not ShutDoor"
    return
  fi
  if door_state_is "$id" shut; then
    ok door "E at \"$prompt\" opened the door $id at $dx $dz; he walked in to $walked, in room $room (the room's light drawn from inside), and E at ShutDoor shut the door behind him$back"
  else
    fail door "inside (room $room) E at ShutDoor left the door $id $(field door | awk '{ print $6 }')"
  fi
}

# shellcheck shell=bash
# fallen: the knight falls: to the foes of the camp when the fight left him among them (he walks at them, his
# guard down, and takes their blows, for two minutes of play at most), else by a long drop: from the top of the
# Grey Cliff's rock (its middle stands some 17 m over the ground about it), 0.3 m in from its western edge, he
# jumps out west and runs on in the air. The slope under the edge falls 2.1 m a metre for 8 m; a walk off the
# edge at a run (5 m/s, and 16 m/s² of fall) meets it some 7 m out, 2 m above its foot, and the jump's
# height carries him to its foot, where what he leaves can be walked to. The fallen screen says what he leaves
# behind (the probe's leaves) and where he will wake (wakes).
step_fallen() {
  local how="" top fx fz start drop
  fresh_probe
  if [ "$(field life)" = alive ]; then
    if [ "$(field foe)" != none ]; then
      # He keeps among them, his guard down, until they have the better of him: two minutes of play at most (a
      # pack that has drawn off, or stands at bay, may never close).
      how="to the foes of the camp"
      start=$(game_tick)
      while [ $(($(game_tick) - start)) -lt 3600 ]; do
        [ "$(field life)" != alive ] && break
        read -r _ _ fx fz _ <<<"$(field foe)"
        [ "${fx:-none}" != none ] && go_to "$fx" "$fz" 1.5 6
        fresh_probe || break
      done
    fi
    if [ "$(field life)" = alive ]; then
      # No foe about, or none that had the better of him: the long drop.
      how="${how:+not $how but }by a jump off the top of the Grey Cliff"
      # A drop he survives is taken again from the top, three times at most: each fall's harm stays with him.
      for drop in 1 2 3; do
        put_at 150.3 160 1.5708 || break
        # West off the rock's edge, until he has come down.
        top=$(height)
        xdotool keydown --clearmodifiers w
        xdotool key --clearmodifiers --window "$window" space
        for _ in $(seq 30); do
          fresh_probe
          above "$(awk -v t="$top" 'BEGIN { print t - 15 }')" "$(height)" && break
          [ "$(field life)" != alive ] && break
        done
        xdotool keyup w
        settle
        wait_field_not life alive 20 && break
      done
      [ "${drop:-1}" -gt 1 ] && how="$how ($drop drops)"
    fi
  else
    how="in the fight"
  fi
  [ "$(field life)" != alive ] && wait_field life fallenAway 30
  fresh_probe
  shot fallen
  if [ "$(field life)" = fallenAway ] && [ "$(field leaves)" != none ] && [ "$(field wakes)" != none ]; then
    fallen_wakes=$(field wakes)
    ok fallen "he fell $how; the fallen screen shows \"$(field leaves)\" left behind and his waking at $fallen_wakes"
  else
    fail fallen "he did not fall $how: life $(field life), health $(field health), at $(field at | cut -d' ' -f1-3) (leaves $(field leaves), wakes $(field wakes))"
  fi
}


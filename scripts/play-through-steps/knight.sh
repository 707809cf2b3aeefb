# shellcheck shell=bash
# knight: the knight creator.
step_knight() {
  # knight: a name, and on the Hair step two styles on, the fifth colour (auburn) and a moustache; Make knight.
  click 645 112 && typed Kay
  click 467 157
  click 925 196 && click 925 196
  click 505 267
  click 925 302 && click 925 302
  shot knight
  click 622 349
  # The knight's line waits for the world: he is checked there too.
  knight_made=0
  if screen NewWorld; then
    looks=$(json "[k['looks']['code'] for a in d['accounts'] for k in a['knights'] if k['name'] == 'Kay'][0]")
    knight_made=1
  else
    fail knight "no world screen after Make knight: $(last_screen)"
  fi
}

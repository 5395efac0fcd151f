# Sourced by play.sh and xtrial.sh: the arguments they hand to kxplayer.
# kx_player_args PLAYER SAMPLE_DIR ARGS... sets the array kx_args to ARGS, with SAMPLE_DIR added
# when no game folder is among them. Which options take a value is read from PLAYER's own --help
# (an option listed as "  --name VALUE" followed by two spaces), the list its command line parses
# by, so an option added there is known here too. Paths are passed as given: the scripts run the
# player from the folder they were started in, so relative ones are read from there.
kx_player_args() {
  local player="$1" sample="$2"
  shift 2
  local help
  help="$("$player" --help)" || return 1
  # Read by bash itself: a helper process (a process substitution's) might still be unreaped at
  # the caller's exec, and so become a child of the player for its whole run.
  local value_options=() line name
  local listed='^  (--[a-z0-9-]*) [^ ]+  '
  while IFS= read -r line; do
    if [[ "$line" =~ $listed ]]; then
      value_options+=("${BASH_REMATCH[1]}")
    fi
  done <<<"$help"
  local has_game=0 expect_value=0 arg
  for arg in "$@"; do
    if [ "$expect_value" = 1 ]; then
      expect_value=0
      continue
    fi
    for name in "${value_options[@]}"; do
      if [ "$arg" = "$name" ]; then
        expect_value=1
      fi
    done
    if [ "$expect_value" = 0 ] && [ "${arg:0:1}" != "-" ]; then
      has_game=1
    fi
  done
  kx_args=("$@")
  # A last option still waiting for its value is left for the player to report, not given the
  # sample folder as its value.
  if [ "$has_game" = 0 ] && [ "$expect_value" = 0 ]; then
    kx_args+=("$sample")
  fi
}

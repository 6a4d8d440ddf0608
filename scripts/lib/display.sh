# Sourced: runs a command on an X display of its own when there is none.
#
#   with_display [XVFB_ARGS...] -- COMMAND [ARGS...]
#
# With $DISPLAY set the command runs there as it is. Otherwise a private Xvfb
# starts with the given arguments (say -screen 0 1600x1000x24 -noreset) and
# the command runs with DISPLAY and XAUTHORITY naming it; the server stops
# when the command ends, and the command's exit status is returned. Xvfb
# takes a free display number itself (-displayfd), so suites and whole test
# runs side by side never race for one; it listens on its Unix socket only
# and lets in only clients holding its cookie.
with_display() {
  local xvfb_args=()
  while (($#)) && [[ $1 != -- ]]; do
    xvfb_args+=("$1")
    shift
  done
  shift || true
  if [[ -n ${DISPLAY:-} ]]; then
    "$@"
    return
  fi
  command -v Xvfb >/dev/null || { echo "with_display: Xvfb is missing (scripts/setup installs xvfb)" >&2; return 1; }
  local dir cookie pid number="" status=0
  dir="$(mktemp -d "${TMPDIR:-/tmp}/plinthwick-display.XXXXXX")"
  cookie="$(mcookie)"
  # The server takes every cookie of its file; the client's entry names the
  # display once the server has chosen it.
  xauth -q -f "$dir/Xauthority" add :0 . "$cookie"
  # Made before the server starts: a caller under `set -e` would otherwise end
  # when its first read comes before the background job has opened the file.
  : >"$dir/display"
  Xvfb -displayfd 3 -nolisten tcp -auth "$dir/Xauthority" "${xvfb_args[@]}" 3>"$dir/display" 2>"$dir/xvfb.log" &
  pid=$!
  for _ in $(seq 300); do
    number="$(head -n 1 "$dir/display" 2>/dev/null)"
    [[ -n $number ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -z $number ]]; then
    echo "with_display: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    kill "$pid" 2>/dev/null
    rm -rf "$dir"
    return 1
  fi
  xauth -q -f "$dir/Xauthority" add ":$number" . "$cookie"
  DISPLAY=":$number" XAUTHORITY="$dir/Xauthority" "$@" || status=$?
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -rf "$dir"
  return "$status"
}

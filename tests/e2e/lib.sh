# Shared by the end-to-end scripts: a work folder, check counting, polling,
# a private Xvfb and the window of the program under test. Sourced after the
# script has checked its arguments; the script sets app_pid when it starts
# the program.

tmp="$(mktemp -d)"
xvfb_pid=""
app_pid=""

stop_app() {
  if [[ -n "$app_pid" ]] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  app_pid=""
}

cleanup() {
  stop_app
  if [[ -n "$xvfb_pid" ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

passed=0
failed=0
pass() {
  passed=$((passed + 1))
  echo "ok   - $*"
}
fail() {
  failed=$((failed + 1))
  echo "FAIL - $*"
}

# Runs "$@" every 0.1 s until it succeeds or $1 seconds have passed.
poll() {
  local ticks=$(($1 * 10))
  shift
  while ((ticks-- > 0)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# start_xvfb FIRST GEOMETRY: an Xvfb on the first free display of the twenty
# from FIRST, exported as DISPLAY.
start_xvfb() {
  local first=$1 geometry=$2 n
  for n in $(seq "$first" $((first + 19))); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 "$geometry" -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local ticks=50
    while ((ticks-- > 0)) && kill -0 "$xvfb_pid" 2>/dev/null; do
      if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      # Running yet never answering: this machine cannot host it.
      kill "$xvfb_pid" 2>/dev/null
      wait "$xvfb_pid" 2>/dev/null
      xvfb_pid=""
      return 1
    fi
    # It lost the race for this display number to someone else; try the next.
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  done
  return 1
}

# The id of the program's visible 用語検索 window.
app_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    if [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "用語検索" ]]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

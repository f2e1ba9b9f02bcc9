# Shared by the end-to-end scripts: a work folder, check counting, polling,
# a private Xvfb and the window of the program under test. Sourced after the
# script has checked its arguments; the script sets app_pid when it starts
# the program.

# The window's described Japanese texts, whatever language the developer's
# desktop speaks (LANGUAGE would outrank the scripts' LC_ALL).
unset LANGUAGE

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

# start_xvfb GEOMETRY: a private Xvfb, exported as DISPLAY. Xvfb picks a free
# display number itself (-displayfd) and writes it once it takes
# connections, so two test runs at once never share a server.
start_xvfb() {
  local number=""
  mkfifo "$tmp/displayfd" || return 1
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$tmp/displayfd" \
    >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  # Ends on the number or, should Xvfb die, on the FIFO's end; the bound only
  # keeps a wedged server from holding the test.
  read -r -t 60 number <"$tmp/displayfd"
  rm -f "$tmp/displayfd"
  if [[ ! $number =~ ^[0-9]+$ ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
    return 1
  fi
  export DISPLAY=":$number"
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

# make_shot_folder PREFIX LINK: a folder of this run's own under
# $GLOSSIK_SHOT_DIR, so that two runs at once never read each other's
# screenshots, the newest linked as LINK for a person; a scratch one without
# it. Sets shots.
make_shot_folder() {
  if [[ -n ${GLOSSIK_SHOT_DIR:-} ]]; then
    mkdir -p "$GLOSSIK_SHOT_DIR"
    shots=$(mktemp -d "$GLOSSIK_SHOT_DIR/$1.XXXXXX")
    ln -sfn "$(basename "$shots")" "$GLOSSIK_SHOT_DIR/$2"
  else
    shots=$tmp/shots
  fi
  mkdir -p "$shots"
}

# write_qt6ct_config DIR SCHEME: qt6ct's settings under DIR (an
# XDG_CONFIG_HOME) with the colour scheme SCHEME and the Fusion style.
write_qt6ct_config() {
  local dir=$1 scheme=$2
  mkdir -p "$dir/qt6ct"
  cat >"$dir/qt6ct/qt6ct.conf" <<CONF
[Appearance]
color_scheme_path=$scheme
custom_palette=true
style=Fusion
standard_dialogs=default
CONF
}

# The status text last drawn in the window, as GLOSSIK_STATUS_TRACE (the
# script's $trace) records it.
last_status() {
  tail -n 1 "$trace" 2>/dev/null | cut -d' ' -f2-
}
status_is() {
  [[ "$(last_status)" == "$1" ]]
}

# Every visible 用語検索 window of any process on the display.
window_count() {
  local id count=0
  for id in $(xdotool search --onlyvisible --name '用語検索' 2>/dev/null); do
    [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "用語検索" ]] && count=$((count + 1))
  done
  echo "$count"
}

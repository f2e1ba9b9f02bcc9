#!/bin/bash
# End to end: the real window on Xvfb, closed through its context menu, with a
# settings path that is not a plain file (a FIFO, a link to a device, a link
# to a file kept elsewhere) and a settings folder that is full, nearly full or
# read-only (a small tmpfs in a private mount namespace). Each start and each
# close must end, every failure must show its message box with the window
# left open, and the close after the fault is mended must write the whole
# file. Needs root (mounts, device nodes); skips otherwise.
#
# Usage: settings_faults_e2e.sh PATH/TO/glossik [SHOT_DIR]
set -u
program=$(realpath "$1")
shots=${2:-}

if [[ ${GLOSSIK_SETTINGS_E2E_INSIDE:-} != 1 ]]; then
  if ((EUID != 0)); then
    echo "settings e2e: SKIP: needs root for tmpfs mounts and device nodes"
    exit 77
  fi
  for tool in Xvfb xdotool unshare; do
    if ! command -v "$tool" >/dev/null; then
      echo "settings e2e: SKIP: $tool is missing"
      exit 77
    fi
  done
  if ! unshare -m true 2>/dev/null; then
    echo "settings e2e: SKIP: no private mount namespace here"
    exit 77
  fi
  export GLOSSIK_SETTINGS_E2E_INSIDE=1
  # The private Xvfb (lib.sh) outlives the run in its own mount namespace.
  source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
  if ! start_xvfb 1024x768x24; then
    echo "settings e2e: SKIP: Xvfb cannot run here: $(tail -n 3 "$tmp/xvfb.log" 2>/dev/null)"
    exit 77
  fi
  unshare -m "$0" "$@"
  exit
fi

mount --make-rprivate /
readonly kWidth=449 kBannerX=43 kBannerY=63
readonly kStored=$'[SECTION1]\nFILE=my-glossary.txt\nNOR=1\n'
passed=0 failed=0
pass() { echo "  ok: $*"; passed=$((passed + 1)); }
fail() { echo "  FAIL: $*"; failed=$((failed + 1)); }

poll() {
  local seconds=$1
  shift
  local ticks=$((seconds * 10))
  while ((ticks-- > 0)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null; }
width_of() {
  local WIDTH=0
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
  echo "$WIDTH"
}
main_window() {
  local id
  for id in $(windows); do
    [[ $(width_of "$id") == "$kWidth" ]] && echo "$id" && return 0
  done
  return 1
}
# The context menu is a popup (override-redirect) window; a message box is
# not, and is not as wide as the form.
is_popup() { xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; }
popup() {
  local id
  for id in $(windows); do
    is_popup "$id" && echo "$id" && return 0
  done
  return 1
}
message_box() {
  local id
  for id in $(windows); do
    [[ $(width_of "$id") != "$kWidth" ]] && ! is_popup "$id" && echo "$id" && return 0
  done
  return 1
}
app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
started() { message_box >/dev/null || main_window >/dev/null; }
# Answers the message box if one comes up within the time; says whether.
# Return is pressed again until the box goes: the first may come before the
# box has the keyboard.
answer_box() {
  poll "$1" message_box >/dev/null || return 1
  [[ -n $shots ]] && import -window root "$shots/settings-$case_name-$2.png" 2>/dev/null
  local tries=20
  while ((tries-- > 0)) && message_box >/dev/null; do
    xdotool key Return
    poll 1 eval '! message_box >/dev/null' && break
  done
  return 0
}
close_from_menu() {
  local id X Y
  id=$(main_window) || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove $((X + kBannerX)) $((Y + kBannerY))
  xdotool click 3
  poll 20 popup >/dev/null || return 1
  xdotool key q
  poll 20 eval '! popup >/dev/null'
}

# run_case NAME START_BOX(yes|no) CLOSE_BOX(yes|no) SETUP MEND CHECK
run_case() {
  case_name=$1
  local start_box=$2 close_box=$3 setup=$4 mend=$5 check=$6
  echo "$case_name:"
  tmp=$(mktemp -d)
  mkdir -p "$tmp/config/mivo" "$tmp/work" "$tmp/runtime"
  chmod 700 "$tmp/runtime"
  printf 'alpha beta\r\n' >"$tmp/work/word.txt"
  dir="$tmp/config/mivo" ini="$tmp/config/mivo/glossik.ini"
  "$setup"
  (cd "$tmp/work" && XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state" XDG_RUNTIME_DIR="$tmp/runtime" \
    QT_QPA_PLATFORM=xcb exec "$program") >"$tmp/app.log" 2>&1 &
  app_pid=$!

  # A fault at the start is shown, and answered, before the window is
  # shown: whichever comes first says whether there is one, on any machine.
  if ! poll 20 started; then
    fail "neither a message box nor the window within 20 s (hung?)"
  elif message_box >/dev/null; then
    answer_box 1 start
    [[ $start_box == yes ]] && pass "start shows a message box" || fail "start shows a message box"
  else
    [[ $start_box == no ]] && pass "start shows no message box" || fail "no message box at start"
  fi
  if poll 20 main_window >/dev/null; then
    pass "the window is up"
  else
    fail "no window within 20 s (hung?)"
  fi

  close_from_menu
  if [[ $close_box == yes ]]; then
    if answer_box 20 close; then pass "the close shows a message box"; else fail "no message box at the close"; fi
    if ! app_gone && main_window >/dev/null; then
      pass "the window stays open"
    else
      fail "the window went away after a failed close"
    fi
    "$mend"
    close_from_menu
  fi
  if poll 20 app_gone; then
    local status=0
    wait "$app_pid" || status=$?
    ((status == 0)) && pass "the program ends with status 0" || fail "exit status $status"
  else
    fail "the program still runs after the close"
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  "$check"
  umount "$dir" 2>/dev/null
  rm -rf "$tmp"
}

# What the close after a start without stored position writes (the window
# kept the form's own place when the start reported a fault).
whole_file() {
  local file=$1 name=$2 mode=$3
  if grep -qsx "FILE=$name" "$file" && grep -qsx "NOR=$mode" "$file" &&
    grep -qsx 'TOP=-\?[0-9]*' "$file" && grep -qsx 'LEF=-\?[0-9]*' "$file"; then
    pass "the settings file holds all four values"
  else
    fail "the settings file is: $(tr '\n' '|' <"$file" 2>&1)"
  fi
}
nothing() { :; }
stored() { printf '%s' "$kStored" >"$ini"; }

setup_fifo() { mkfifo "$ini"; }
mend_remove() { rm -f "$ini"; }
check_defaults_written() { whole_file "$ini" word.txt 0; }

setup_device() {
  mknod "$tmp/zero" c 1 5
  ln -s "$tmp/zero" "$ini"
}
check_device() {
  [[ -c $tmp/zero ]] && pass "the device node is still a device" || fail "the device node was replaced"
  check_defaults_written
}

setup_nearly_full() {
  mount -t tmpfs -o size=12k tmpfs "$dir"
  stored
  head -c 4096 /dev/zero >"$dir/filler"
}
check_stored_written() { whole_file "$ini" my-glossary.txt 1; }

setup_full() {
  mount -t tmpfs -o size=12k tmpfs "$dir"
  stored
  cat /dev/zero >"$dir/filler" 2>/dev/null
}
mend_full() {
  if [[ $(cat "$ini") == "${kStored%$'\n'}" ]]; then
    pass "the failed close left the file as it was"
  else
    fail "the failed close changed the file to: $(tr '\n' '|' <"$ini")"
  fi
  rm -f "$dir/filler"
}

setup_read_only() {
  mount -t tmpfs -o size=64k tmpfs "$dir"
  stored
  mount -o remount,ro "$dir"
}
mend_read_only() { mount -o remount,rw "$dir"; }

setup_link() {
  mkdir -p "$tmp/dotfiles"
  printf '%s' "$kStored" >"$tmp/dotfiles/glossik.ini"
  ln -s ../../dotfiles/glossik.ini "$ini"
}
check_link() {
  [[ $(readlink "$ini") == ../../dotfiles/glossik.ini ]] && pass "the link is kept" || fail "the link was replaced"
  whole_file "$tmp/dotfiles/glossik.ini" my-glossary.txt 1
}

setup_stale() {
  stored
  echo junk >"$ini.AbC123"
  echo keep >"$ini.bak"
}
check_stale() {
  [[ ! -e $ini.AbC123 ]] && pass "a stale temporary file is gone" || fail "a stale temporary file is left"
  [[ -e $ini.bak ]] && pass "a file not ours is kept" || fail "a file not ours was removed"
  check_stored_written
}

run_case fifo yes yes setup_fifo mend_remove check_defaults_written
run_case device-link yes yes setup_device mend_remove check_device
run_case nearly-full no no setup_nearly_full nothing check_stored_written
run_case full no yes setup_full mend_full check_stored_written
run_case read-only no yes setup_read_only mend_read_only check_stored_written
run_case dotfiles-link no no setup_link nothing check_link
run_case stale-temporary no no setup_stale nothing check_stale

echo "settings e2e: $passed passed, $failed failed"
((failed == 0))

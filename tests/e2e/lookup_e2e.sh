#!/usr/bin/env bash
# Look-ups from outside the window, on a private Xvfb: `glossik word` with a
# window open searches in that window and opens no other; `glossik
# --selection` searches the text xclip put in the primary selection; after a
# SIGKILL of the window `glossik word` opens a new window that searches; two
# starts at once end in one window. And the attacks: a live socket of another
# user and a plain file at the socket path, a full runtime folder, a 10 MB
# selection, binary junk on the clipboard, a shared temporary folder taken
# by another user, a DISPLAY with no server behind it, a window stopped
# during a hand-over, its mark locked by a program that is no window, one
# whose client places are all held, one with 300 glossaries and a limit of
# 128 descriptors, and --open names that are no UTF-8.
#
# Usage: lookup_e2e.sh PATH/TO/glossik [PATH/TO/word.txt]
# Exit status: 0 all checks passed, 1 a check failed, 2 bad usage,
# 77 skipped because Xvfb or xclip cannot run here.
set -u

program=${1:-}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
glossary=${2:-$here/../../examples/word.txt}
if [[ -z "$program" || ! -x "$program" || ! -r "$glossary" ]]; then
  echo "usage: $0 PATH/TO/glossik [PATH/TO/word.txt]" >&2
  exit 2
fi
program=$(realpath "$program")
for tool in Xvfb xdotool xclip; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "lookup-e2e: SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done

export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY QT_IM_MODULE XMODIFIERS QT_QPA_PLATFORMTHEME

# Hits in the sample glossary: "file" 11, "open" 1.
readonly kFile="11件検索されました。" kOpen="1件検索されました。"
readonly kNothingSelected="選択された文字列がありません。"

source "$here/lib.sh"
trace="$tmp/status.trace"
export GLOSSIK_STATUS_TRACE="$trace"

one_window() {
  [[ "$(window_count)" == 1 ]]
}

start_window() {
  (cd "$tmp/work" && exec "$program" "$@") >>"$tmp/app.log" 2>&1 &
  app_pid=$!
}

# Runs `glossik ARGS` the way a key binding does; its exit status is
# returned; it must return within 5 s.
look_up() {
  (cd "$tmp/work" && timeout 5 "$program" "$@") >>"$tmp/client.log" 2>&1
}

# Expects a look-up to be handed to the running window: status 0, the
# window's status text $2, still one window.
expect_handed_over() {
  local what=$1 status=$2
  shift 2
  local rc=0
  # What the window draws from now on: a status left by the check before
  # must not pass for this look-up's.
  : >"$trace"
  look_up "$@" || rc=$?
  if ((rc != 0)); then
    fail "$what: glossik $* exited with $rc"
    return
  fi
  if poll 5 status_is "$status"; then
    pass "$what: the open window shows \"$status\""
  else
    fail "$what: the window shows \"$(last_status)\", not \"$status\""
  fi
  if kill -0 "$app_pid" 2>/dev/null && one_window; then
    pass "$what: still one window, the same process"
  else
    fail "$what: $(window_count) windows, the first one running: $(kill -0 "$app_pid" 2>/dev/null && echo yes || echo no)"
  fi
}

socket_path() {
  echo "$XDG_RUNTIME_DIR/glossik-$(id -u)-${DISPLAY%.*}"
}

# Starts `glossik ARGS` in the background as the new window, after the old
# one is gone, and expects it to search at once.
expect_new_window_searches() {
  local what=$1 status=$2
  shift 2
  : >"$trace"
  start_window "$@"
  if poll 10 status_is "$status" && poll 5 one_window; then
    pass "$what: a new window opens and shows \"$status\""
  else
    fail "$what: the new window shows \"$(last_status)\" with $(window_count) windows"
  fi
}

kill_window() {
  if [[ -n "$app_pid" ]]; then
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
  fi
  poll 5 bash -c '[[ "$(xdotool search --onlyvisible --name 用語検索 2>/dev/null)" == "" ]]'
}

run_checks() {
  # 1. A window is open; `glossik file` searches in it.
  start_window
  if poll 10 app_window >/dev/null; then
    pass "the window opens as always without a text"
  else
    fail "no window within 10 s"
    return
  fi
  expect_handed_over "glossik file" "$kFile" file
  expect_handed_over "glossik open" "$kOpen" open
  # The text is the box's text, as typed.
  local clip
  xdotool key --window "$(app_window)" ctrl+a ctrl+c 2>/dev/null
  clip=$(timeout 2 xclip -o -selection clipboard 2>/dev/null)
  [[ "$clip" == "open" ]] && pass "the search box holds the handed text" ||
    note "the search box could not be read back through the clipboard (\"$clip\")"

  # 2. The primary selection, as another program's highlighted text.
  printf '  file  \nsecond line' | xclip -selection primary
  expect_handed_over "glossik --selection (the first line, trimmed)" "$kFile" --selection
  printf 'open' | xclip -selection clipboard
  expect_handed_over "glossik --clipboard" "$kOpen" --clipboard
  printf '' | xclip -selection primary
  printf '' | xclip -selection clipboard
  expect_handed_over "glossik --selection with nothing selected" "$kNothingSelected" --selection

  # Attacks through the selection: 10 MB on one line, then binary junk.
  head -c 7500000 /dev/urandom | base64 -w0 | xclip -selection primary
  expect_handed_over "a 10 MB selection" "見つかりませんでした。　別条件で検索して下さい。" --selection
  head -c 100000 /dev/urandom | xclip -selection clipboard -t UTF8_STRING
  local rc=0
  look_up --clipboard || rc=$?
  if ((rc == 0)) && kill -0 "$app_pid" 2>/dev/null && one_window; then
    pass "binary junk on the clipboard is looked up harmlessly"
  else
    fail "binary junk on the clipboard: exit $rc, $(window_count) windows"
  fi
  expect_handed_over "the window still serves after the junk" "$kFile" file

  # 3. After a SIGKILL the dead socket is replaced by a new window.
  kill_window
  if [[ -S "$(socket_path)" ]]; then
    pass "the killed window left its socket behind"
  fi
  local client
  expect_new_window_searches "glossik file after a SIGKILL" "$kFile" file
  expect_handed_over "the new window takes look-ups" "$kOpen" open

  # 4. Two starts at the same moment, no window open: one window.
  kill_window
  : >"$trace"
  (cd "$tmp/work" && exec "$program" file) >>"$tmp/app.log" 2>&1 &
  local a=$!
  (cd "$tmp/work" && exec "$program" open) >>"$tmp/app.log" 2>&1 &
  local b=$!
  # The start that hands over ends; waited for, not given a fixed time.
  one_ended() { ! kill -0 "$a" 2>/dev/null || ! kill -0 "$b" 2>/dev/null; }
  poll 20 one_ended
  poll 10 one_window
  local alive=0 handed=0
  for pid in $a $b; do
    if kill -0 "$pid" 2>/dev/null; then
      alive=$((alive + 1))
      app_pid=$pid
    else
      wait "$pid" && handed=$((handed + 1))
    fi
  done
  if ((alive == 1 && handed == 1)) && one_window; then
    pass "two starts at once: one window, the other handed over"
  else
    fail "two starts at once: $alive running, $handed handed over, $(window_count) windows"
  fi

  # 5. A live socket of another user at the path: never written to.
  kill_window
  # Outside the private work folder, so that the other user can reach it.
  local foreign
  foreign=$(mktemp -d /tmp/glossik-foreign.XXXXXX) && chmod 777 "$foreign"
  if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null && [[ -x /usr/bin/python3 ]]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(4)
s.settimeout(8)
try:
    c, _ = s.accept(); open(sys.argv[2], "w").write("connected")
except OSError:
    pass' "$foreign/sock" "$foreign/got" &
    local spy=$!
    if ! poll 3 test -S "$foreign/sock"; then
      fail "could not make another user's socket to plant"
    fi
    mv "$foreign/sock" "$(socket_path)"
    expect_new_window_searches "a live socket of another user" "$kFile" file
    kill "$spy" 2>/dev/null
    wait "$spy" 2>/dev/null
    if [[ -e "$foreign/got" ]]; then
      fail "the other user's socket was connected to"
    else
      pass "the other user's socket was never connected to"
    fi
    kill_window
  fi
  rm -rf "$foreign"

  # 6. A plain file at the socket path.
  rm -f "$(socket_path)"
  echo "not a socket" >"$(socket_path)"
  expect_new_window_searches "a plain file at the socket path" "$kFile" file
  expect_handed_over "and it takes look-ups" "$kOpen" open
  kill_window

  # 7. A full runtime folder: the window still opens and searches.
  if [[ $(id -u) == 0 ]] && [[ -z "${LOOKUP_E2E_NO_MOUNT:-}" ]]; then
    local full="$tmp/full"
    mkdir -p "$full"
    if mount -t tmpfs -o size=4k,nr_inodes=2,mode=0700 tmpfs "$full" 2>/dev/null; then
      head -c 8192 /dev/zero >"$full/filler" 2>/dev/null
      XDG_RUNTIME_DIR="$full" expect_new_window_searches "a full runtime folder" "$kFile" file
      local rc2=0
      XDG_RUNTIME_DIR="$full" look_up open || rc2=$?
      if ((rc2 == 0)) && poll 5 status_is "$kOpen" && kill -0 "$app_pid" 2>/dev/null && one_window; then
        pass "a full runtime folder: a later look-up reaches the same window"
      else
        fail "a full runtime folder: a later look-up exited $rc2 with $(window_count) windows"
      fi
      kill_window
      umount "$full"
    else
      note "no tmpfs here; the full runtime folder was not tried"
    fi
  fi

  # 8. No runtime folder, and the shared temporary folder's glossik-UID made
  # first by someone else: look-ups go through the user's cache folder.
  local shared="$tmp/shared" planted
  mkdir -p "$shared"
  chmod 1777 "$shared"
  planted="$shared/glossik-$(id -u)"
  mkdir -m 0777 "$planted"
  chmod 0777 "$planted"
  if [[ $(id -u) == 0 ]]; then
    chmod 0700 "$planted"
    chown 65534:65534 "$planted"
  fi
  (
    unset XDG_RUNTIME_DIR
    export TMPDIR="$shared" XDG_CACHE_HOME="$tmp/cache"
    expect_new_window_searches "a planted shared folder" "$kFile" file
    expect_handed_over "a planted shared folder: later look-ups" "$kOpen" open
    if [[ -S "$tmp/cache/glossik/handover-$(id -u)/glossik-$(id -u)-${DISPLAY%.*}" ]]; then
      pass "a planted shared folder: the socket is in the user's cache folder"
    else
      fail "a planted shared folder: no socket in $tmp/cache/glossik"
    fi
    kill_window
    exit $((failed > 0))
  ) || failed=$((failed + 1))

  # 10. A window stopped during a hand-over: the look-up waits for it, the
  # window takes it once resumed, and no second window opens.
  expect_new_window_searches "a window for the slow cases" "$kFile" file
  local slow rc4=0
  kill -STOP "$app_pid"
  (cd "$tmp/work" && exec timeout 60 "$program" open) >"$tmp/slow.log" 2>&1 &
  slow=$!
  if poll 20 grep -q 'waiting' "$tmp/slow.log"; then
    pass "a stopped window: the look-up says it waits"
  else
    fail "a stopped window: the look-up said \"$(cat "$tmp/slow.log")\""
  fi
  kill -CONT "$app_pid"
  wait "$slow" || rc4=$?
  if ((rc4 == 0)) && poll 5 status_is "$kOpen" && kill -0 "$app_pid" 2>/dev/null && one_window; then
    pass "a stopped window: it takes the look-up once resumed, still one window"
  else
    fail "a stopped window: exit $rc4, status \"$(last_status)\", $(window_count) windows"
  fi

  # 10b. A window killed while a look-up waits for it: the look-up opens
  # the next window, and that one takes the look-ups after.
  kill -STOP "$app_pid"
  local dying=$app_pid
  : >"$tmp/slow.log"
  : >"$trace"
  (cd "$tmp/work" && exec "$program" open) >"$tmp/slow.log" 2>&1 &
  app_pid=$!
  poll 20 grep -q 'waiting' "$tmp/slow.log" || fail "a stopped window: the look-up did not wait"
  kill -KILL "$dying"
  wait "$dying" 2>/dev/null
  if poll 10 status_is "$kOpen" && poll 5 one_window; then
    pass "a window killed during a hand-over: the look-up opens the next one"
  else
    fail "a window killed during a hand-over: \"$(last_status)\", $(window_count) windows"
  fi
  expect_handed_over "a window killed during a hand-over: the next one takes look-ups" \
    "$kFile" file

  # 10c. The window's mark locked by a program that is no window (flock(1)):
  # a look-up does not wait 30 s for it but opens the window, naming the
  # program; once the program lets go the window takes the mark, so that
  # the checks after still find it waited for.
  kill_window
  : >"$tmp/app.log"
  # Without forking, so that the lock goes with the process.
  flock --no-fork "$(socket_path).window" sleep 60 &
  local stranger=$!
  poll 5 bash -c "! flock -n '$(socket_path).window' true"
  expect_new_window_searches "a mark locked by a program that is no window" "$kFile" file
  if grep -q "process $stranger (sleep) holds the lock" "$tmp/app.log"; then
    pass "a mark locked by a program that is no window: the program is named"
  else
    fail "a mark locked by a program that is no window: said \"$(cat "$tmp/app.log")\""
  fi
  expect_handed_over "a mark locked by a program that is no window: look-ups reach the window" \
    "$kOpen" open
  kill "$stranger"
  wait "$stranger" 2>/dev/null
  if poll 5 bash -c "! flock -n '$(socket_path).window' true"; then
    pass "a mark let go by the program: the window takes it"
  else
    fail "a mark let go by the program: nobody holds it"
  fi

  # 11. Every client place of the window held by idle connections: a look-up
  # waits its turn instead of opening a second window.
  if [[ -x /usr/bin/python3 ]]; then
    : >"$tmp/idle.log"
    /usr/bin/python3 -c '
import socket, sys, time
held = []
for _ in range(8):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(sys.argv[1])
    held.append(s)
print("ready", flush=True)
time.sleep(8)
' "$(socket_path)" >"$tmp/idle.log" 2>&1 &
    local idle=$!
    if poll 10 grep -q ready "$tmp/idle.log"; then
      expect_handed_over "eight idle clients" "$kFile" file
    else
      fail "eight idle clients could not connect: $(cat "$tmp/idle.log")"
    fi
    kill "$idle" 2>/dev/null
    wait "$idle" 2>/dev/null
  else
    note "no python3; idle clients were not tried"
  fi
  kill_window

  # 12. Many glossaries under a low descriptor limit: the window keeps a
  # bounded number of them open, survives the search, and still takes
  # look-ups.
  local many="$tmp/many" list="" i
  mkdir -p "$many/config/mivo" "$many/g"
  for i in $(seq 1 300); do
    printf 'qzword%d target%d\r\n' "$i" "$i" >"$many/g/g$i.txt"
    list+="$many/g/g$i.txt\\n"
  done
  printf '[SECTION1]\nFILE=word.txt\nMORE=%s\n' "$list" >"$many/config/mivo/glossik.ini"
  : >"$trace"
  (cd "$tmp/work" && ulimit -n 128 && XDG_CONFIG_HOME="$many/config" exec "$program" qzword) \
    >>"$tmp/app.log" 2>&1 &
  app_pid=$!
  if poll 20 status_is "300件検索されました。"; then
    pass "300 glossaries with 128 descriptors: all their hits"
  else
    fail "300 glossaries with 128 descriptors: the window shows \"$(last_status)\""
  fi
  XDG_CONFIG_HOME="$many/config" expect_handed_over "300 glossaries: a later look-up" \
    "1件検索されました。" qzword300
  kill_window

  # 13. --open, as a file manager's "Open with" runs it: the first start
  # opens the window on the files, a later one hands them to it; the look-ups
  # after search them.
  local opened="$tmp/opened"
  mkdir -p "$opened"
  printf '# glossik tab-separated\nqzfirst\t訳一\n' >"$opened/one.tsv"
  printf 'qzsecond,訳二\n' >"$opened/two two.csv"
  : >"$trace"
  (cd "$tmp/work" && exec "$program" --open "$opened/one.tsv") >>"$tmp/app.log" 2>&1 &
  app_pid=$!
  if poll 10 one_window; then
    expect_handed_over "--open: the new window searches the file" "1件検索されました。" qzfirst
  else
    fail "--open: no window"
  fi
  (cd "$opened" && timeout 5 "$program" --open "two two.csv" one.tsv) >>"$tmp/client.log" 2>&1
  local rc5=$?
  if ((rc5 == 0)) && one_window; then
    pass "--open to the open window: handed over"
  else
    fail "--open to the open window: exit $rc5, $(window_count) windows"
  fi
  expect_handed_over "--open: the handed files are searched, names relative to the caller" \
    "2件検索されました。" qz
  # A file name may hold a line feed; it is still one name.
  local lined="$opened/line
feed"
  mkdir -p "$lined"
  printf '# glossik tab-separated\nqzlined\t改行\n' >"$lined/x.tsv"
  look_up --open "$lined/x.tsv" || fail "--open of a name with a line feed: exit $?"
  expect_handed_over "--open: a name with a line feed is one file" "1件検索されました。" qzlined
  # Names that are no UTF-8, as copied from a Latin-1 or code page 932
  # system: handed over as their bytes, each opens, also named from a folder
  # of such a name.
  local latin=$'caf\xe9' cp932=$'\x97\x70\x8c\xea'
  mkdir -p "$opened/$latin"
  printf '# glossik tab-separated\nqzlatin\t一\n' >"$opened/$latin/$latin.tsv"
  printf 'qzcp932,二\n' >"$opened/$cp932.csv"
  look_up --open "$opened/$latin/$latin.tsv" "$opened/$cp932.csv" ||
    fail "--open of names that are no UTF-8: exit $?"
  expect_handed_over "--open: a Latin-1 name in a Latin-1 folder opens" "1件検索されました。" \
    qzlatin
  expect_handed_over "--open: a code page 932 name opens" "1件検索されました。" qzcp932
  (cd "$opened/$latin" && timeout 5 "$program" --open "$latin.tsv") >>"$tmp/client.log" 2>&1 ||
    fail "--open named from a Latin-1 folder: exit $?"
  expect_handed_over "--open: a name relative to a Latin-1 folder opens" "1件検索されました。" \
    qzlatin
  kill_window

  # 9. DISPLAY names no server: the window cannot start, exit status 1 (not
  # Qt's abort). Namespaces of its own, network and mount, hide every X
  # server's sockets, abstract and in /tmp/.X11-unix.
  if unshare -n -m sh -c 'mount -t tmpfs none /tmp/.X11-unix' 2>/dev/null; then
    local rc3=0
    (cd "$tmp/work" && DISPLAY=:1 timeout 20 unshare -n -m sh -c \
      'mount -t tmpfs none /tmp/.X11-unix && exec "$0"' "$program") >>"$tmp/client.log" 2>&1 ||
      rc3=$?
    if ((rc3 == 1)); then
      pass "no X server behind DISPLAY: exit status 1"
    else
      fail "no X server behind DISPLAY: exit status $rc3"
    fi
  else
    note "no network and mount namespace here; a DISPLAY without a server was not tried"
  fi
}

note() {
  echo "note - $*"
}

mkdir -p "$tmp/config" "$tmp/work" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cp "$glossary" "$tmp/work/word.txt"
export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state" XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb

if ! start_xvfb 1024x768x24; then
  echo "lookup-e2e: SKIP: Xvfb cannot run here:"
  tail -n 5 "$tmp/xvfb.log" 2>/dev/null | sed 's/^/    /'
  exit 77
fi
echo "lookup-e2e: Xvfb on $DISPLAY"

run_checks
stop_app
if ((failed > 0)); then
  for log in "$tmp/app.log" "$tmp/client.log"; do
    [[ -s "$log" ]] || continue
    echo "output ($(basename "$log")):"
    sed 's/^/    /' "$log" | head -30
  done
fi
echo "lookup-e2e: $passed passed, $failed failed"
((failed == 0))

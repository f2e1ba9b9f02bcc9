#!/bin/bash
# The window from the package, started on a private Xvfb as a Debian user
# gets it with `apt-get install --no-install-recommends`: of the Qt
# plugins, Qt's translations and the fonts on this machine, only those of
# the packages that the package's Depends pull in (the first installed
# alternative of each) are left in sight, in a mount namespace of its own;
# everything else (the recommended input-method plugin, translations and
# Wayland plugin among them) is hidden. The window must open, draw, search
# the text it is given and find a Japanese face.
#
# Usage: package_depends_only_e2e.sh BUILD-FOLDER GLOSSARY
# Exit status: 0 the window works, 1 it does not or the package could not be
# built, 2 bad usage, 77 skipped (not root, or a tool is missing).
set -u
PATH=$PATH:/sbin:/usr/sbin

build=${1:-}
glossary=${2:-}
if [[ ! -r "$glossary" ]]; then
  echo "usage: $0 BUILD-FOLDER GLOSSARY" >&2
  exit 2
fi
glossary=$(realpath "$glossary")
package_tools="dpkg-query unshare mount Xvfb xdotool fc-list"
. "$(dirname "$0")/lib.sh"
if [[ $(id -u) -ne 0 ]]; then
  echo "package: SKIP: a mount namespace needs root"
  exit 77
fi
xvfb_pid=""
app_pid=""
finish() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$out"
}
trap finish EXIT
failed=0
fail() {
  echo "package: FAIL - $*"
  failed=1
}

# The installed packages that the package's Depends pull in.
dpkg-query -W -f='${Package}\t${db:Status-Abbrev}\t${Provides}\t${Depends}\t${Pre-Depends}\n' |
  awk -v seed="$(dpkg-deb -f "$deb" Depends)" '
    BEGIN { FS = "\t" }
    function bare(s) { gsub(/\([^)]*\)/, "", s); gsub(/:[a-z0-9]+/, "", s); gsub(/ /, "", s); return s }
    $2 ~ /^ii/ {
      installed[$1] = 1
      depends[$1] = $4 "," $5
      n = split($3, provides, ",")
      for (i = 1; i <= n; i++) { v = bare(provides[i]); if (v != "" && !(v in provider)) provider[v] = $1 }
    }
    function pick(group,   alternatives, n, i, a) {
      n = split(group, alternatives, "|")
      for (i = 1; i <= n; i++) { a = bare(alternatives[i]); if (a in installed) return a }
      for (i = 1; i <= n; i++) { a = bare(alternatives[i]); if (a in provider) return provider[a] }
      return ""
    }
    function add(list,   groups, n, i, p) {
      n = split(list, groups, ",")
      for (i = 1; i <= n; i++) {
        if (bare(groups[i]) == "") continue
        p = pick(groups[i])
        if (p == "") { print "package: not installed here: " groups[i] > "/dev/stderr"; missing = 1 }
        else if (!(p in seen)) { seen[p] = 1; queue[++tail] = p }
      }
    }
    END {
      add(seed)
      for (head = 1; head <= tail; head++) { print queue[head]; add(depends[queue[head]]) }
      exit missing
    }' >"$out/closure" || {
  echo "package: SKIP: the package's Depends are not all installed here"
  exit 77
}

# What Qt and fontconfig look through; of each, the files of those packages.
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
translations=$(qtpaths6 --query QT_INSTALL_TRANSLATIONS 2>/dev/null || echo /usr/share/qt6/translations)
# (No package owns the local fonts: they are hidden whole.)
folders="$plugins $translations /usr/share/fonts /usr/local/share/fonts"
: >"$out/keep"
for folder in $folders; do
  [[ -d "$folder" ]] || continue
  for owner in $(dpkg-query -S "$folder" 2>/dev/null | sed 's/: .*//' | tr ',' ' '); do
    owner=${owner%%:*}
    grep -qx "$owner" "$out/closure" || continue
    dpkg-query -L "$owner" | grep "^$folder/" | while read -r path; do
      [[ -f "$path" || -L "$path" ]] && [[ ! -d "$path" ]] && echo "$path"
    done >>"$out/keep"
  done
done
echo "package: in sight: $(wc -l <"$out/keep") plugin, translation and font files of $(wc -l <"$out/closure") packages"

# Run in the new mount namespace: each folder becomes an empty one with only
# the kept files bound back in, then the command runs there.
cat >"$out/hide.sh" <<'HIDE'
set -eu
keep=$1 side=$2 folders=$3
shift 3
for folder in $folders; do
  [ -d "$folder" ] || continue
  mkdir -p "$side$folder"
  mount --bind "$folder" "$side$folder"
  mount -t tmpfs -o mode=0755 glossik-hidden "$folder"
done
while read -r path; do
  mkdir -p "$(dirname "$path")"
  if [ -L "$side$path" ]; then
    cp -P "$side$path" "$path"
  else
    : >"$path"
    mount --bind "$side$path" "$path"
  fi
done <"$keep"
exec "$@"
HIDE
hidden() {
  unshare -m --propagation private sh "$out/hide.sh" "$out/keep" "$out/side" "$folders" "$@"
}

# The hiding itself: what the Recommends bring is out of sight, what the
# Depends bring is not, and a Japanese face is found.
sight=$(hidden sh -c "ls '$plugins/platforms' '$plugins/platforminputcontexts' '$translations'" 2>&1)
grep -q '^libqxcb.so$' <<<"$sight" || fail "the X platform plugin is hidden too: $sight"
for recommended in libfcitx5platforminputcontextplugin.so libqwayland-generic.so qtbase_ja.qm; do
  grep -q "^$recommended\$" <<<"$sight" && fail "$recommended is still in sight"
done
export HOME=$out/home XDG_CACHE_HOME=$out/home/.cache
mkdir -p "$HOME"
faces=$(hidden fc-list :lang=ja family)
if [[ -z "$faces" ]]; then
  fail "no Japanese face with only the Depends installed"
else
  echo "package: Japanese faces in sight: $(echo "$faces" | tr '\n' ';' | cut -c1-200)"
fi

# The window, on a display of its own, looks up a word of the glossary.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$out/display" ]] && break
  sleep 0.1
done
if [[ ! -s "$out/display" ]]; then
  echo "package: SKIP: Xvfb does not start here: $(cat "$out/xvfb.log")"
  exit 77
fi
export DISPLAY=:$(head -n 1 "$out/display")
mkdir -p "$out/work" "$out/config" "$out/runtime"
chmod 700 "$out/runtime"
cp "$glossary" "$out/work/word.txt"
trace=$out/status.trace
(
  cd "$out/work" &&
    exec env -u WAYLAND_DISPLAY -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM -u QT_QPA_PLATFORMTHEME \
      -u QT_IM_MODULE -u XMODIFIERS -u LANGUAGE LC_ALL=C.UTF-8 XDG_CONFIG_HOME="$out/config" \
      XDG_RUNTIME_DIR="$out/runtime" GLOSSIK_STATUS_TRACE="$trace" \
      unshare -m --propagation private sh "$out/hide.sh" "$out/keep" "$out/side" "$folders" \
      "$out/root/usr/bin/glossik" 表計算
) >"$out/app.log" 2>&1 &
app_pid=$!
found=""
for _ in $(seq 150); do
  found=$(grep -o '[0-9]*件検索されました。' "$trace" 2>/dev/null | tail -n 1)
  [[ -n "$found" ]] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z "$found" ]]; then
  fail "the window did not search; it said: $(cat "$out/app.log")"
else
  echo "package: the window drew and says $found"
fi
if ! xdotool search --onlyvisible --name '用語検索' >/dev/null 2>&1; then
  fail "no visible 用語検索 window"
fi
if grep -qi 'could not load\|could not find\|failed to load' "$out/app.log"; then
  fail "Qt missed something: $(cat "$out/app.log")"
fi

[[ $failed -eq 0 ]] && echo "package: the window works with only the Depends"
exit "$failed"

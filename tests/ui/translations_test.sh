#!/bin/sh
# Usage: translations_test.sh LUPDATE TS_FILE LUPDATE_ARGUMENTS...
# Runs lupdate over the sources into a copy of the .ts kept in the tree:
# the copy must come out unchanged, and no text may be left untranslated.
set -eu
lupdate=$1 ts=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$ts" "$dir/copy.ts"
"$lupdate" "$@" -ts "$dir/copy.ts" >"$dir/log" 2>&1 || { cat "$dir/log"; exit 1; }
status=0
if ! cmp -s "$ts" "$dir/copy.ts"; then
    echo "translations: $ts is out of date; run: cmake --build build --target update_translations" >&2
    diff -u "$ts" "$dir/copy.ts" >&2 || true
    status=1
fi
if grep -n 'type="unfinished"\|type="vanished"\|type="obsolete"\|<translation></translation>' \
    "$dir/copy.ts" >&2; then
    echo "translations: the texts above have no English translation" >&2
    status=1
fi
[ -s "$dir/copy.ts" ] && grep -q '<message>' "$dir/copy.ts" || { echo "translations: no texts found" >&2; status=1; }
exit $status

#!/bin/sh
# run_qt_test.sh WINE QT-PREFIX PROGRAM [ARGUMENT...]
#
# Runs a Windows test program built against the Qt for Windows under wine,
# with Qt's DLLs and the compiler's run-time DLLs found where they lie and
# Qt's plugins (the offscreen platform among them) from QT-PREFIX.
set -eu
[ $# -ge 3 ] || { echo "usage: $0 WINE QT-PREFIX PROGRAM [ARGUMENT...]" >&2; exit 2; }
wine=$1 qt=$2
shift 2
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
WINEPATH=$(windows_path "$qt/bin")
for dll in libstdc++-6.dll libwinpthread-1.dll; do
    WINEPATH="$WINEPATH;$(windows_path "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)")")"
done
QT_PLUGIN_PATH=$(windows_path "$qt/plugins")
export WINEPATH QT_PLUGIN_PATH
exec "$wine" "$@"

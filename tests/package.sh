#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root and checks that it holds a program that starts, its
# menu entry and its icon, and that it names the libraries it needs.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/dadavidu3_*.deb)
dpkg-deb -x "$deb" "$scratch/root"

for f in usr/bin/dadavidu3 usr/share/applications/dadavidu3.desktop \
         usr/share/icons/hicolor/scalable/apps/dadavidu3.svg; do
    [ -e "$scratch/root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done
grep -q '^Exec=dadavidu3$' "$scratch/root/usr/share/applications/dadavidu3.desktop"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libqt6widgets6' <<<"$depends" || { echo "the package does not depend on Qt 6 Widgets"; exit 1; }

# The installed program starts and keeps running until it is closed.
set +e
QT_QPA_PLATFORM=offscreen timeout 3 "$scratch/root/usr/bin/dadavidu3"
status=$?
set -e
[ "$status" -eq 124 ] || { echo "the installed program exited with $status instead of running"; exit 1; }
echo "package ok: $(basename "$deb")"

#!/usr/bin/env bash
# check-deb.sh <package build folder>
# Reviews the package `make package` wrote as a Debian maintainer would: lintian (pedantic, no
# error or warning allowed) and hardening-check on every program it ships.
set -euo pipefail
build=$1
debs=("$build"/qrvcolorpicker_*.deb)
[ -f "${debs[0]}" ] || { echo "check-deb: no package in $build (make package)" >&2; exit 1; }
deb=${debs[${#debs[@]} - 1]}
for tool in lintian hardening-check; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-deb: $tool is missing; as root: apt-get install lintian devscripts" >&2
        exit 1
    fi
done

echo "-- lintian --pedantic $deb"
lintian --pedantic --display-info --fail-on error,warning "$deb"

echo "-- hardening-check"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
status=0
for program in "$unpacked"/usr/bin/*; do
    hardening-check "$program" || status=1
done
[ "$status" -eq 0 ] && echo "package check passed: $deb"
exit "$status"

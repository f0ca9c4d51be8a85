#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need; with --fuzz, those
# `make fuzz` needs (clang and its libFuzzer runtime).
# As root it runs apt-get; otherwise it prints the command to run.
set -eu
if [ "${1:-}" = "--fuzz" ]; then
    PKGS="clang libclang-rt-14-dev"
else
    PKGS="build-essential cmake pkg-config
qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-websockets-dev qt6-httpserver-dev
qt6-qpa-plugins qt6-image-formats-plugins qt6-translations-l10n libqt6svg6 libgl-dev
libqscintilla2-qt6-dev liblua5.1-0-dev lua5.1 libpcre2-dev libopencv-imgproc-dev
fonts-noto-cjk fonts-noto-color-emoji fonts-jetbrains-mono fonts-firacode fonts-hack fonts-inconsolata
file dpkg-dev desktop-file-utils appstream shared-mime-info
xvfb xauth adb"
fi

missing=""
for p in $PKGS; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run as root:"
    echo "  apt-get update && apt-get install -y --no-install-recommends$missing"
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends $missing

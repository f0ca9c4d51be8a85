#!/usr/bin/env bash
# check_install.sh <build folder> <staging folder> <programs list>
# Installs with prefix /usr under <staging folder>/root and checks what a user's system gets.
set -euo pipefail
build=$1
stage=$2
programs_list=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "-- $*"; }

rm -rf "$stage"
mkdir -p "$stage"
root=$stage/root
prog=$root/usr/lib/qrvcolorpicker
apps=$root/usr/share/applications
desktop=$apps/qrvcolorpicker.desktop

step "install"
DESTDIR=$root cmake --install "$build" --prefix /usr >"$stage/install.log" 2>&1 ||
    { cat "$stage/install.log"; fail "cmake --install failed"; }

step "program folder"
for f in scripts/TR/init.lua scripts/serpent.lua scripts/colorpicker/init/callbacks.lua \
    data/editor/completions.json docs/SCRIPTING.md assets/icons/icon_settings_512px.png \
    assets/icons/icon_settings_512px.svg assets/icons/file_icons; do
    [ -e "$prog/$f" ] || fail "missing $prog/$f"
done
compgen -G "$prog/scripts/colorpicker/customformats/*.lua" >/dev/null || fail "no format scripts"
# Every runtime folder the build lays out is there.
for d in "$build"/bin/*/; do
    [ -d "$prog/$(basename "$d")" ] || fail "runtime folder $(basename "$d") not installed"
done

step "programs and commands"
grep -qx qrvcolorpicker "$programs_list" || fail "qrvcolorpicker is not among the programs"
while read -r name; do
    [ -n "$name" ] || continue
    [ -f "$prog/$name" ] && [ -x "$prog/$name" ] || fail "program $name not installed"
    link=$root/usr/bin/$name
    [ -L "$link" ] || fail "no command $link"
    [ "$(readlink -f "$link")" = "$(readlink -f "$prog/$name")" ] || fail "$link leads elsewhere"
done <"$programs_list"
# Tests and benchmarks stay in the build tree.
for f in "$prog"/*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    grep -qx "$(basename "$f")" "$programs_list" || fail "build-only executable installed: $f"
done

step "fonts"
built_fonts=$(cd "$build/bin/assets/fonts" && ls -- *.ttf 2>/dev/null | sort || true)
installed_fonts=$(cd "$prog/assets/fonts" && ls -- *.ttf 2>/dev/null | sort || true)
[ "$built_fonts" = "$installed_fonts" ] || fail "fonts differ: built [$built_fonts] installed [$installed_fonts]"
for font in $installed_fonts; do
    link=$prog/assets/fonts/$font
    [ -L "$link" ] || fail "$font is a copy, not a link to its font package"
    target=$(readlink "$link")
    # Relative links resolve from the installed place, /usr/lib/qrvcolorpicker/assets/fonts.
    case $target in
    /*) resolved=$target ;;
    *) resolved=$(realpath -m "/usr/lib/qrvcolorpicker/assets/fonts/$target") ;;
    esac
    [ -f "$resolved" ] || fail "$font links to $resolved, which does not exist"
done

step "desktop entry, metadata, icons, manual"
desktop-file-validate "$desktop" || fail "desktop entry invalid"
grep -q '^Name\[zh_CN\]=' "$desktop" || fail "no Chinese name"
grep -q '^Comment\[zh_CN\]=' "$desktop" || fail "no Chinese comment"
grep -q '^Exec=qrvcolorpicker .*%F' "$desktop" || fail "Exec does not pass files with %F"
for mime in image/png image/jpeg image/bmp text/x-lua application/x-qrv-node-snapshot; do
    grep -q "^MimeType=.*$mime;" "$desktop" || fail "MimeType lacks $mime"
done
# The snapshot type is defined, and the MIME database built from it names it for .qrvsnap files.
mime_xml=$root/usr/share/mime/packages/qrvcolorpicker.xml
[ -f "$mime_xml" ] || fail "no MIME type definition $mime_xml"
mime_db=$stage/mime
mkdir -p "$mime_db/packages"
cp "$mime_xml" "$mime_db/packages/"
update-mime-database "$mime_db" >"$stage/mime.log" 2>&1 || { cat "$stage/mime.log"; fail "MIME definition invalid"; }
grep -q '^application/x-qrv-node-snapshot:\*\.qrvsnap$' "$mime_db/globs" ||
    fail "the MIME database does not map *.qrvsnap"
# A GIF from the command line is ignored, and one handed to a running window would open as Lua.
if grep -q "^MimeType=.*image/gif" "$desktop"; then fail "MimeType claims GIF files"; fi
compgen -G "$root/usr/share/metainfo/*.metainfo.xml" >/dev/null || fail "no AppStream metadata"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$stage/appstream.log" 2>&1 ||
    { cat "$stage/appstream.log"; fail "AppStream metadata invalid"; }
for size in 16 22 24 32 48 64 128 256 512; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/qrvcolorpicker.png
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon $icon is not a ${size}px PNG"
done
[ -f "$root/usr/share/icons/hicolor/scalable/apps/qrvcolorpicker.svg" ] || fail "no scalable icon"
man=$root/usr/share/man/man1/qrvcolorpicker.1.gz
gzip -dc "$man" 2>/dev/null | grep -q '^\.TH QRVCOLORPICKER 1' || fail "no compressed manual page $man"

step "start from the desktop entry with an image and a user format script"
home=$stage/home
mkdir -p "$home/.config/Quorvia" "$home/.cache"
# A private single-instance port, so a developer's running copy never receives these files.
port=$(( 20000 + RANDOM % 20000 ))
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$(( port + 1 )); done
printf '[Singleton]\nport=%s\n' "$port" >"$home/.config/Quorvia/QRVColorPicker.conf"
formats=$home/.local/share/QRVColorPicker/scripts/colorpicker/customformats
mkdir -p "$formats"
cat >"$formats/install_check.lua" <<'LUA'
return {name = "安装检查", formats = {makeScriptRules = {{maker = function() return "ok" end}}}}
LUA
echo 'return {' >"$formats/broken.lua"
echo 'not a script' >"$formats/notes.txt"
image=$stage/shot.png
cp "$root/usr/share/icons/hicolor/64x64/apps/qrvcolorpicker.png" "$image"

exec_line=$(sed -n 's/^Exec=//p' "$desktop")
# The desktop entry's command line with %F standing for the files.
read -r -a words <<<"${exec_line//%F/}"
environment=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    XDG_CACHE_HOME="$home/.cache" PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen)
# Every start runs under timeout, which leads a process group of its own and ends that group by
# its deadline: the program cannot outlive the check even when the check itself is killed.
limited() {
    local seconds=$1
    shift
    env "${environment[@]}" timeout -k 5 "$seconds" "$@"
}

log=$stage/program.log
pid=
stop_program() {
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || true
    # timeout passes the signal on and follows it with KILL after its grace period.
    wait "$pid" 2>/dev/null || true
    kill -KILL -- "-$pid" 2>/dev/null || true
    pid=
}
trap stop_program EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Started as a plain command, not through a function, so $! is timeout itself and not a subshell
# that would die alone and leave the program running.
env "${environment[@]}" timeout -k 5 90 "${words[@]}" "$image" >"$log" 2>&1 &
pid=$!

wait_for() {
    local pattern=$1
    for _ in $(seq 1 300); do
        grep -q -- "$pattern" "$log" && return 0
        kill -0 "$pid" 2>/dev/null || { cat "$log"; fail "the program ended early"; }
        sleep 0.1
    done
    cat "$log"
    fail "no line matching '$pattern' within 30 s"
}
wait_for "加载 Lua 格式: 安装检查"
wait_for "跳过用户格式 .*/broken.lua"
shipped_line=$(grep -n "加载 Lua 格式: X, Y, Color" "$log" | head -1 | cut -d: -f1)
user_line=$(grep -n "加载 Lua 格式: 安装检查" "$log" | head -1 | cut -d: -f1)
[ -n "$shipped_line" ] || { cat "$log"; fail "the shipped formats did not load"; }
[ "$shipped_line" -lt "$user_line" ] || fail "the user format loaded before the shipped ones"
if grep -q "notes.txt" "$log"; then fail "a non-Lua file was taken for a script"; fi

# The single-instance service answers, and a second start hands its file over and ends.
reply=$(timeout 10 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1" && printf "GET /ping HTTP/1.0\r\n\r\n" >&3 && cat <&3' \
    _ "$port" 2>&1) || true
grep -q PONG <<<"$reply" || fail "the running program does not answer /ping: $reply"
second=$(limited 20 "${words[@]}" "$image" 2>&1) || fail "the second start failed: $second"
grep -q "另一个实例正在运行" <<<"$second" || fail "the second start did not hand over: $second"

stop_program
trap - EXIT
rm -rf "$stage"
echo "install check passed"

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
bin=$root/usr/bin
data=$root/usr/share/qrvcolorpicker
doc=$root/usr/share/doc/qrvcolorpicker
apps=$root/usr/share/applications
desktop=$apps/com.quorvia.qrvcolorpicker.desktop

step "install"
DESTDIR=$root cmake --install "$build" --prefix /usr >"$stage/install.log" 2>&1 ||
    { cat "$stage/install.log"; fail "cmake --install failed"; }

step "data folder"
for f in scripts/TR/init.lua scripts/serpent.lua scripts/colorpicker/init/callbacks.lua \
    data/editor/completions.json docs/index.html assets/icons/icon_settings_512px.png \
    assets/icons/icon_settings_512px.svg assets/icons/file_icons assets/icons/app/qrvcolorpicker.svg; do
    [ -e "$data/$f" ] || fail "missing $data/$f"
done
compgen -G "$data/scripts/colorpicker/customformats/*.lua" >/dev/null || fail "no format scripts"
grep -q '函数参考' "$data/docs/index.html" || fail "the help page lacks the function reference"
# Every runtime folder the build lays out is there, and nothing in it is executable.
for d in "$build"/bin/*/; do
    [ "$(basename "$d")" = plugins ] && continue
    [ -d "$data/$(basename "$d")" ] || fail "runtime folder $(basename "$d") not installed"
done
executable=$(find "$data" -type f -perm /111 | head -1)
[ -z "$executable" ] || fail "data file installed executable: $executable"
# Code that is not a command lives below lib/: the loadable modules, nothing else.
[ ! -e "$data/plugins" ] || fail "modules installed among the data"
unexpected=$(find "$root/usr/lib/qrvcolorpicker" -type f ! -path '*/plugins/*.so' 2>/dev/null | head -1)
[ -z "$unexpected" ] || fail "unexpected file under usr/lib/qrvcolorpicker: $unexpected"
compgen -G "$root/usr/lib/qrvcolorpicker/plugins/*qrv_template_match.so" >/dev/null || fail "image search module not installed"

step "programs, commands and their manual pages"
grep -qx qrvcolorpicker "$programs_list" || fail "qrvcolorpicker is not among the programs"
while read -r name; do
    [ -n "$name" ] || continue
    [ -f "$bin/$name" ] && [ -x "$bin/$name" ] && [ ! -L "$bin/$name" ] ||
        fail "program $name not installed in usr/bin"
    man=$root/usr/share/man/man1/$name.1.gz
    gzip -dc "$man" 2>/dev/null | grep -q '^\.TH ' || fail "no compressed manual page $man"
    # Both answer without a display.
    for option in --help --version; do
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$bin/$name" "$option" </dev/null 2>&1) ||
            fail "$name $option failed without a display: $out"
        [ -n "$out" ] || fail "$name $option printed nothing"
    done
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/$name" --version </dev/null | grep -q "^$name [0-9]" ||
        fail "$name --version does not name the program and its version"
done <"$programs_list"
# Tests and benchmarks stay in the build tree.
for f in "$bin"/*; do
    grep -qx "$(basename "$f")" "$programs_list" || fail "build-only executable installed: $f"
done

step "copyright and change log"
head -1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
grep -q '^License: GPL-3+' "$doc/copyright" || fail "copyright names no GPL-3+ licence"
gzip -dc "$doc/changelog.gz" | head -1 | grep -q '^qrvcolorpicker (' || fail "no change log"

step "fonts"
built_fonts=$(cd "$build/bin/assets/fonts" && ls -- *.ttf *.otf 2>/dev/null | sort || true)
installed_fonts=$(cd "$data/assets/fonts" && ls -- *.ttf *.otf 2>/dev/null | sort || true)
[ "$built_fonts" = "$installed_fonts" ] || fail "fonts differ: built [$built_fonts] installed [$installed_fonts]"
for font in $installed_fonts; do
    link=$data/assets/fonts/$font
    [ -L "$link" ] || fail "$font is a copy, not a link to its font package"
    target=$(readlink "$link")
    # Relative links resolve from the installed place, /usr/share/qrvcolorpicker/assets/fonts.
    case $target in
    /*) resolved=$target ;;
    *) resolved=$(realpath -m "/usr/share/qrvcolorpicker/assets/fonts/$target") ;;
    esac
    [ -f "$resolved" ] || fail "$font links to $resolved, which does not exist"
done

step "desktop entry, metadata, icons, manual"
desktop-file-validate "$desktop" || fail "desktop entry invalid"
grep -q '^Name\[zh_CN\]=' "$desktop" || fail "no Chinese name"
grep -q '^Comment\[zh_CN\]=' "$desktop" || fail "no Chinese comment"
grep -q '^Exec=qrvcolorpicker .*%F' "$desktop" || fail "Exec does not pass files with %F"
grep -q '<launchable type="desktop-id">com.quorvia.qrvcolorpicker.desktop</launchable>' \
    "$root"/usr/share/metainfo/com.quorvia.qrvcolorpicker.metainfo.xml ||
    fail "the metadata does not launch the desktop entry"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
    "$root"/usr/share/metainfo/com.quorvia.qrvcolorpicker.metainfo.xml || fail "no licence in the metadata"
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

step "qrv-check"
gzip -dc "$root/usr/share/man/man1/qrv-check.1.gz" 2>/dev/null | grep -q '^\.TH QRV-CHECK 1' ||
    fail "no compressed manual page for qrv-check"
gzip -dc "$doc/CHECKS.md.gz" 2>/dev/null | grep -q 'qrv-check' || fail "missing $doc/CHECKS.md.gz"
shots=$stage/shots
mkdir -p "$shots"
cp "$root/usr/share/icons/hicolor/64x64/apps/qrvcolorpicker.png" "$shots/icon.png"
# The image search loads its module from the installed library folder.
printf 'check("icon", function() return screen.find_image("icon.png", 99) end)\n' >"$stage/checks.lua"
found=$(env QT_QPA_PLATFORM=offscreen timeout -k 5 60 "$root/usr/bin/qrv-check" --json \
    "$stage/checks.lua" "$shots" 2>&1) || fail "qrv-check failed: $found"
grep -q '"got":"match","x":0,"y":0' <<<"$found" || fail "qrv-check did not find the icon: $found"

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

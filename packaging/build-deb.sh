#!/usr/bin/env bash
# build-deb.sh <source folder> <build folder> [extra cmake arguments...]
# Builds the programs with Debian's compiler and linker flags in a build folder of their own,
# installs them into a staging tree and packs that with dpkg's own tools. Two runs of the same
# commit give the same bytes: time stamps come from the last commit (SOURCE_DATE_EPOCH), owners,
# modes and file order are fixed.
set -euo pipefail
src=$(cd "$1" && pwd)
build=$2
shift 2
jobs=${JOBS:-2}

fail() {
    echo "build-deb: $*" >&2
    exit 1
}
for tool in dpkg-buildflags dpkg-shlibdeps dpkg-gencontrol dpkg-deb; do
    command -v "$tool" >/dev/null || fail "$tool is missing (Debian's dpkg-dev package)"
done

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null) ||
        fail "no SOURCE_DATE_EPOCH and no git history to take it from"
fi
export SOURCE_DATE_EPOCH

# Stack protector, _FORTIFY_SOURCE, full RELRO with bind-now, PIE; the source folder is mapped
# away in debug paths. dpkg-buildflags takes the folder it runs in as the source folder.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags=$(cd "$src" && dpkg-buildflags --get CXXFLAGS)
cppflags=$(cd "$src" && dpkg-buildflags --get CPPFLAGS)
ldflags=$(cd "$src" && dpkg-buildflags --get LDFLAGS)

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
    -DQRV_BUILD_TESTS=OFF -DQRV_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build "$build" -j"$jobs"

build=$(cd "$build" && pwd)
debian=$build/packaging
stage=$build/deb-root
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >"$build/deb-install.log"
# As Debian's own packaging strips: the compiler's version notes go too.
for f in "$stage"/usr/bin/* "$stage"/usr/lib/qrvcolorpicker/plugins/*.so; do
    strip --remove-section=.comment --remove-section=.note "$f"
done

# Modes as dpkg expects them whatever the umask: programs 0755, everything else 0644.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*

programs=()
for f in "$stage"/usr/bin/* "$stage"/usr/lib/qrvcolorpicker/plugins/*.so; do
    [ -f "$f" ] && programs+=("$f")
done
mkdir -p "$stage/DEBIAN"
(
    cd "$debian"
    rm -f debian/substvars debian/files
    dpkg-shlibdeps -Tdebian/substvars "${programs[@]}"
    # Also works out Installed-Size from the staging tree and folds duplicate dependencies.
    dpkg-gencontrol -pqrvcolorpicker -P"$stage" -Tdebian/substvars -fdebian/files
)
(
    cd "$stage"
    find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums
)
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

version=$(sed -n 's/^Version: //p' "$stage/DEBIAN/control")
arch=$(sed -n 's/^Architecture: //p' "$stage/DEBIAN/control")
deb=$build/qrvcolorpicker_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"

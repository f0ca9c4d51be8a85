#!/usr/bin/env bash
# Runs every benchmark of a build folder, each to its end whatever the others did, then prints a
# table of their RESULT lines and exits non-zero when any benchmark failed: a FAIL line, no
# RESULT line at all, or a non-zero exit.
set -u
build=${1:-build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

rows=()
failed=0
ran=0
for bin in "$build"/bench/*/bench_*; do
    [ -f "$bin" ] && [ -x "$bin" ] || continue
    ran=$((ran + 1))
    log=$(mktemp)
    "$bin" 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
    got=0
    passed=1
    while read -r _ name measure target verdict _; do
        got=1
        rows+=("$name|${measure}|${target#target=}|$verdict")
        [ "$verdict" = PASS ] || passed=0
    done < <(grep '^RESULT ' "$log")
    [ "$passed" -eq 1 ] || failed=1
    rm -f "$log"
    name=$(basename "$bin")
    name=${name#bench_}
    if [ "$got" -eq 0 ]; then
        rows+=("$name|-|-|NO RESULT (exit $rc)")
        failed=1
    elif [ "$rc" -ne 0 ] && [ "$passed" -eq 1 ]; then
        rows+=("$name|-|-|EXIT $rc")
        failed=1
    fi
done

echo
echo "Benchmark summary ($ran programs)"
printf '%-26s %-22s %-10s %s\n' benchmark measure target verdict
for row in "${rows[@]}"; do
    IFS='|' read -r name measure target verdict <<<"$row"
    printf '%-26s %-22s %-10s %s\n' "$name" "$measure" "$target" "$verdict"
done
if [ "$ran" -eq 0 ]; then
    echo "no benchmark found under $build/bench"
    exit 1
fi
if [ "$failed" -ne 0 ]; then
    echo "bench: FAILED"
    exit 1
fi
echo "bench: all passed"

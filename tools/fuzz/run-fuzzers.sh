#!/usr/bin/env bash
# Fuzzes every target built in <folder> for <seconds> each, starting from its committed corpus in
# fuzz/corpus/<name>. New inputs go to <folder>/corpus/<name> (never into the repository); an
# input that makes a target fail is kept in <folder>/findings/<name>/ and the run fails at the
# end. Keep such an input in fuzz/corpus/<name>/ once the fault is fixed.
set -u
folder=${1:?usage: run-fuzzers.sh <folder with fuzz_* programs> <seconds per target>}
seconds=${2:-60}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
failed=""
for program in "$folder"/fuzz_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    name=$(basename "$program")
    name=${name#fuzz_}
    work="$folder/corpus/$name"
    findings="$folder/findings/$name"
    mkdir -p "$work" "$findings"
    echo "== $name: $seconds s"
    if ! QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$program" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$work" "$source_dir/fuzz/corpus/$name" \
        >"$folder/$name.log" 2>&1; then
        failed="$failed $name"
        echo "   FAILED, see $folder/$name.log and $findings/"
    fi
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$folder/$name.log" | sed 's/^/   /'
done
if [ -n "$failed" ]; then
    echo "fuzzing found faults in:$failed"
    exit 1
fi
echo "fuzzing found no fault"

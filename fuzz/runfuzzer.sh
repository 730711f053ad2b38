#!/usr/bin/env bash
# Runs one fuzz target for KORVALO_FUZZ_SECONDS (default 60) from fresh seeds
# plus what earlier runs in the same folder kept.
#
#   runfuzzer.sh BINARY NAME FOLDER [libFuzzer options...]
#
# Inputs that fail are kept as FOLDER/crashes/NAME-*; replay one with
# `BINARY FILE`.
set -euo pipefail
binary=$1 name=$2 folder=$3
shift 3
seconds=${KORVALO_FUZZ_SECONDS:-60}
here=$(dirname "${BASH_SOURCE[0]}")
bash "$here/makeseeds.sh" "$name" "$folder/seeds/$name"
mkdir -p "$folder/corpus/$name" "$folder/crashes"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:quarantine_size_mb=64}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$binary" -max_total_time="$seconds" -timeout=30 -max_len=8192 -print_final_stats=1 \
    -dict="$folder/seeds/$name.dict" -artifact_prefix="$folder/crashes/$name-" "$@" \
    "$folder/corpus/$name" "$folder/seeds/$name"

#!/usr/bin/env bash
# Builds the release tree, runs the benchmarks of the frequent actions
# (bench_ward), the program's start (bench_start: the first actions, an older
# file, an older file with every date in another form, the first login) and
# the statistics (bench_statistics) at 20,000 and 100,000 patients, and prints
# all their rows as one Markdown table.
#
#   bench/run_all.sh [runs]
#
# runs: the timed runs of each figure (default: each benchmark's own). The
# generated wards (several GB; 100,000 patients with their records take about
# 5.5 GB) are kept under build-rel/bench-data (or $WB_BENCH_DATA) for later runs:
# delete that folder to free the disk. Each benchmark's whole output, with its
# notes, is kept beside the table in build-rel/bench-results/. JOBS: the
# build's jobs (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE=Release BUILD_DIR=build-rel scripts/build.sh
export QT_QPA_PLATFORM=offscreen
export TMPDIR=${WB_BENCH_DATA:-$PWD/build-rel/bench-data}
mkdir -p "$TMPDIR"
results=build-rel/bench-results
rm -rf "$results"
mkdir -p "$results"
runs=${1:-}

run() {
  local name=$1
  shift
  echo "== $*" >&2
  "$@" | tee "$results/$name.txt" >&2
}

for n in 20000 100000; do
  run "ward-$n" build-rel/bench/bench_ward "$n" ${runs:+"$runs"}
  run "first-$n" build-rel/bench/bench_start first "$n" ${runs:+"$runs"}
  run "older-$n" build-rel/bench/bench_start older "$n" ${runs:+"$runs"}
  run "older-dates-$n" build-rel/bench/bench_start older-dates "$n" ${runs:-3}
done
run statistics build-rel/bench/bench_statistics ${runs:-5} "$TMPDIR"
# The first login of a fresh process (the 5 MB record's opening and the
# chart's week page are rows of bench_ward).
for n in 20000 100000; do
  run "login-$n" build-rel/bench/bench_start login "$n" ${runs:+"$runs"}
done

{
  echo "Release build, $(date -u '+%Y-%m-%d %H:%M UTC'), $(git rev-parse --short HEAD)."
  echo "Program: from the click until the window's thread is idle, the time it was busy (the first"
  echo "paint of what the action shows is noted). Raw SQLite: the statements the program ran, replayed"
  echo "with the same values and rows on the program's connections (opened and closed per action as"
  echo "it does, nothing else holding the file) and on one warm connection; the log's fold timed only"
  echo "where the window's thread folds it. Median (worst) of the runs, ms."
  echo "Where a floor also holds the decoding of a record or Qt's own share of the work (a document"
  echo "laid out, a page drawn), its note says so. A long wait's wall time has a row of its own."
  echo
  grep -h -m1 -A1 '^| size |' "$results/ward-20000.txt"
  for f in ward-20000 ward-100000 first-20000 first-100000 older-20000 older-100000 \
    older-dates-20000 older-dates-100000 statistics; do
    grep -h -E '^\| [0-9]' "$results/$f.txt" || true
  done
  for f in login-20000 login-100000; do
    grep -h -E '^\| [0-9]' "$results/$f.txt" || true
  done
} | tee "$results/table.md"

#!/bin/sh
# run_fuzz.sh TARGET SECONDS CORPUS ARTIFACT_PREFIX SEED_FOLDER...
# Runs a libFuzzer target for SECONDS on its growing corpus (new inputs go there, never into
# the seed folders) and the seed folders; exits non-zero on any crash, leak, sanitizer report
# or failed check (libFuzzer's own exit status). FUZZ_DICT names a dictionary of tokens.
set -eu
target=$1; seconds=$2; corpus=$3; artifacts=$4
shift 4
mkdir -p "$corpus" "$(dirname "$artifacts")"
dict=""
if [ -n "${FUZZ_DICT:-}" ]; then dict="-dict=$FUZZ_DICT"; fi
exec "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=8192 \
  -print_final_stats=1 -artifact_prefix="$artifacts" ${dict:+"$dict"} "$corpus" "$@"

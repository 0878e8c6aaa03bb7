#!/usr/bin/env bash
# Runs the example's sharded check under Bazel, without network, then checks from Bazel's own
# output that the shards split the suite exactly: every check in exactly one shard, one
# well-formed JUnit document per shard naming that shard's checks, and each shard's status file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

fail() { echo "run.sh: $*" >&2; exit 1; }
command -v bazel >/dev/null || fail "bazel is not installed (Debian: apt-get install bazel-bootstrap bazel-platforms)"
command -v xmllint >/dev/null || fail "xmllint is not installed (Debian: apt-get install libxml2-utils)"

# Bazel's own repositories, offline (see offline/README.md); platforms comes from Debian.
platforms=""
for dir in /usr/share/bazel/platforms /usr/share/bazel/tools/platforms; do
  [ -f "$dir/WORKSPACE" ] && { platforms=$dir; break; }
done
[ -n "$platforms" ] || fail "no Bazel platforms repository (Debian: apt-get install bazel-platforms)"

flags=(
  --override_repository=rules_cc="$here/offline/rules_cc"
  --override_repository=rules_java="$here/offline/rules_java"
  --override_repository=remote_coverage_tools="$here/offline/remote_coverage_tools"
  --override_repository=platforms="$platforms"
  # No bazel-* links in the checkout; the paths below come from `bazel info`.
  --symlink_prefix=/
  # The machine is shared. The process-wrapper sandbox needs no namespaces (containers often
  # lack them) and still shows each compile only the headers its target may use, so the
  # runner's layers are enforced here as in CMake.
  --jobs=2 --local_cpu_resources=2 --spawn_strategy=processwrapper-sandbox
)
# The server stops after the script, or by itself if the script is killed.
bazel_cmd=(bazel --max_idle_secs=60)
trap '"${bazel_cmd[@]}" shutdown >/dev/null 2>&1 || true' EXIT

target=example_checks
shards=$(sed -n 's/^ *shard_count = \([0-9]*\),$/\1/p' BUILD.bazel)
[ -n "$shards" ] || fail "no shard_count in BUILD.bazel"

echo "== bazel test //:$target ($shards shards)"
"${bazel_cmd[@]}" test "${flags[@]}" --nocache_test_results --test_output=errors "//:$target"

bin=$("${bazel_cmd[@]}" info "${flags[@]}" bazel-bin 2>/dev/null)/$target || fail "bazel info failed"
logs=$("${bazel_cmd[@]}" info "${flags[@]}" bazel-testlogs 2>/dev/null)/$target || fail "bazel info failed"

# Every registered check, from the built executable's own listing (unsharded, whatever this
# script's environment says); the source declares as many.
mapfile -t all < <(env -u TEST_TOTAL_SHARDS -u TEST_SHARD_INDEX -u TEST_SHARD_STATUS_FILE \
  -u XML_OUTPUT_FILE "$bin" --list | sed -n 's/: test$//p')
declared=$(grep -c '^RUNNER_TEST(' example_checks.cpp)
[ "${#all[@]}" -eq "$declared" ] || fail "the listing names ${#all[@]} checks, the source declares $declared"

declare -A shard_of=()
found_dirs=$(find "$logs" -mindepth 1 -maxdepth 1 -type d -name "shard_*_of_$shards" | wc -l)
[ "$found_dirs" -eq "$shards" ] || fail "$found_dirs shard folders under $logs, expected $shards"

for ((i = 1; i <= shards; i++)); do
  dir="$logs/shard_${i}_of_$shards"
  log="$dir/test.log"
  xml="$dir/test.xml"
  [ -f "$dir/test.shard" ] || fail "shard $i: no status file $dir/test.shard"
  [ -f "$log" ] || fail "shard $i: no $log"
  xmllint --noout "$xml" || fail "shard $i: $xml is not well-formed"

  # Checks the shard ran, from its console report: "test NAME[ - should panic] ... RESULT".
  mapfile -t ran < <(sed -n 's/^test \(.*\) \.\.\. [a-zA-Z].*$/\1/p' "$log" | sed 's/ - should panic.*$//')
  mapfile -t ignored < <(sed -n 's/^test \(.*\) \.\.\. ignored.*$/\1/p' "$log")
  # Checks its JUnit document names (ignored ones are only counted there).
  mapfile -t named < <(xmllint --xpath '//testsuite/testcase/@name' "$xml" 2>/dev/null |
    grep -o 'name="[^"]*"' | sed 's/^name="\(.*\)"$/\1/')
  [ "${#ran[@]}" -gt 0 ] || fail "shard $i ran no check"

  declare -A is_ignored=()
  for name in "${ignored[@]}"; do is_ignored[$name]=1; done
  expected_named=$(for name in "${ran[@]}"; do [ -n "${is_ignored[$name]:-}" ] || echo "$name"; done | sort)
  [ "$expected_named" = "$(printf '%s\n' "${named[@]}" | sed '/^$/d' | sort)" ] ||
    fail "shard $i: test.xml names [${named[*]}], the log ran [${ran[*]}] with [${ignored[*]}] ignored"
  tests=$(xmllint --xpath 'string(/testsuites/testsuite/@tests)' "$xml")
  skipped=$(xmllint --xpath 'string(/testsuites/testsuite/@skipped)' "$xml")
  [ "$tests" = "${#ran[@]}" ] && [ "$skipped" = "${#ignored[@]}" ] ||
    fail "shard $i: test.xml counts $tests tests, $skipped skipped; the log ${#ran[@]} and ${#ignored[@]}"
  filtered=$(sed -n 's/.* \([0-9]*\) filtered out;.*/\1/p' "$log")
  [ "$filtered" = "$((${#all[@]} - ${#ran[@]}))" ] ||
    fail "shard $i: $filtered filtered out, expected $((${#all[@]} - ${#ran[@]}))"

  for name in "${ran[@]}"; do
    [ -z "${shard_of[$name]:-}" ] || fail "$name ran in shards ${shard_of[$name]} and $i"
    shard_of[$name]=$i
  done
  echo "shard $i of $shards: ${ran[*]}"
done

for name in "${all[@]}"; do
  [ -n "${shard_of[$name]:-}" ] || fail "$name ran in no shard"
done
[ "${#shard_of[@]}" -eq "${#all[@]}" ] || fail "the shards ran checks that are not registered"

# Output a passing check prints is in its own shard's report, and there only.
printer=split_prints_its_parts
owner=${shard_of[$printer]}
for ((i = 1; i <= shards; i++)); do
  out=$(xmllint --xpath "string(//testcase[@name='$printer']/system-out)" "$logs/shard_${i}_of_$shards/test.xml")
  if [ "$i" -eq "$owner" ]; then
    grep -qx 'part: medium' <<<"$out" || fail "shard $i: the output of $printer is not in test.xml"
  else
    [ -z "$out" ] || fail "shard $i: output of $printer, which ran in shard $owner"
  fi
done

echo "ok: ${#all[@]} checks, each in exactly one of $shards shards; every test.xml well-formed"

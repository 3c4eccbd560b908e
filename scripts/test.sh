#!/usr/bin/env bash
# Builds the presets and runs every test layer: native unit tests, the same unit tests under
# AddressSanitizer and UBSan with the fuzz targets' corpus replays (clang), the import check
# of both Windows builds, the Win32 tests and the end-to-end test under Wine. Ends with one
# line that sums up all of them; exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

for preset in linux linux-asan win64 win32; do
  echo "== build $preset"
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; } \
       >"$log/build-$preset.txt" 2>&1; then
    cat "$log/build-$preset.txt"
    echo "build of $preset failed"
    echo "total: 0 passed, 1 failed"
    exit 1
  fi
  grep -E 'warning:' "$log/build-$preset.txt" || true
done

# One prefix for every Windows test, made before they start.
scripts/wine-prefix.sh

passed=0 failed=0 status=0
for preset in linux linux-asan win64 win32; do
  echo "== test $preset"
  ctest --preset "$preset" 2>&1 | tee "$log/test-$preset.txt"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log/test-$preset.txt")
  if [ -z "$line" ]; then
    status=1 failed=$((failed + 1))
    continue
  fi
  bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  all=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + all - bad)) failed=$((failed + bad))
done

echo "== took $((SECONDS - start)) s"
echo "total: $passed passed, $failed failed"
exit $status

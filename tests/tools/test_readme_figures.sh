#!/usr/bin/env bash
# tools/readme_figures.sh: the repository's README holds exactly the stored
# bench results, and the check catches each way a figure can drift: edited by
# hand, a table lost, a result without a block, a block without its file, a
# result without its processor or floor. --update mends what it can and
# leaves the text around the blocks alone.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tool=$here/../../tools/readme_figures.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

bash "$tool" --check > "$work/real.out" 2>&1 || fail "the repository's README: $(cat "$work/real.out")"

# A small repository: a README with two blocks and their stored results.
fixture() {
  rm -rf "$work/repo"
  mkdir -p "$work/repo/bench/results"
  printf 'Processor: Some CPU (2 CPUs), load 1.0\n\n| case | ms | floor ms |\n|---|---:|---:|\n| a | 1.0 | 0.5 |\n' \
    > "$work/repo/bench/results/one.md"
  printf 'Processor: Some CPU (2 CPUs), load 2.0\n\n| screen | server ms | floor ms |\n|---|---:|---:|\n| 640x480 | 0.3 | 0.2 |\n' \
    > "$work/repo/bench/results/two.md"
  {
    echo "# Title"
    echo "Before."
    echo "<!-- figures: bench/results/one.md -->"
    cat "$work/repo/bench/results/one.md"
    echo "<!-- end of figures -->"
    echo "Between."
    echo "<!-- figures: bench/results/two.md -->"
    cat "$work/repo/bench/results/two.md"
    echo "<!-- end of figures -->"
    echo "After."
  } > "$work/repo/README.md"
}
check() { bash "$tool" --check "$work/repo/README.md" > "$work/out" 2>&1; }
update() { bash "$tool" --update "$work/repo/README.md" > "$work/out" 2>&1; }

fixture
check || fail "the fixture as made: $(cat "$work/out")"

# Each case edits the fixture (in its folder) in one way; the check must
# refuse it with words that say why.
edited_by_hand() { sed -i 's/| a | 1.0 |/| a | 0.9 |/' README.md; }
table_lost() {
  awk '/figures: bench.results.one.md/ { print; skip = 1; next } skip && /end of figures/ { skip = 0 } !skip' \
    README.md > cut && mv cut README.md
}
block_gone() { sed -i '/figures: bench.results.two.md/,/end of figures/d' README.md; }
file_missing() { rm bench/results/one.md; }
no_processor() { sed -i '/load 2.0/d' bench/results/two.md README.md; }
no_floor() { sed -i 's/| case | ms | floor ms |/| case | ms | other ms |/' bench/results/one.md README.md; }
block_open() { sed -i '0,/end of figures/{/end of figures/d}' README.md; }
cases=(
  "edited_by_hand:differs from the file"
  "table_lost:is empty"
  "block_gone:is in no block"
  "file_missing:missing or empty"
  "no_processor:begin with the processor"
  "no_floor:no table with a floor"
  "block_open:not closed"
)
for entry in "${cases[@]}"; do
  edit=${entry%%:*} words=${entry#*:}
  fixture
  (cd "$work/repo" && "$edit")
  if check; then
    fail "$edit: the check passed"
  elif ! grep -q -F "$words" "$work/out"; then
    fail "$edit: the check failed without saying \"$words\": $(cat "$work/out")"
  fi
done

# --update copies the stored files into hand-edited and emptied blocks, and
# changes nothing outside them.
fixture
cp "$work/repo/README.md" "$work/expected.md"
sed -i 's/| a | 1.0 |/| a | 0.9 |/' "$work/repo/README.md"
sed -i '/^| 640x480/d' "$work/repo/README.md"
update || fail "--update of edited blocks: $(cat "$work/out")"
cmp -s "$work/repo/README.md" "$work/expected.md" || fail "--update did not give back the stored figures: $(diff "$work/expected.md" "$work/repo/README.md")"
check || fail "the check after --update: $(cat "$work/out")"

# A block left open is refused, and the README stays as it was.
fixture
sed -i '0,/end of figures/{/end of figures/d}' "$work/repo/README.md"
cp "$work/repo/README.md" "$work/open.md"
update && fail "--update of an open block succeeded"
cmp -s "$work/repo/README.md" "$work/open.md" || fail "--update changed a README it refused"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all checks passed"

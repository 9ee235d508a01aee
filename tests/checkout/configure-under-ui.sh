#!/usr/bin/env bash
# configure-under-ui.sh SOURCE_DIR — configures a copy of the checkout that
# sits under folders named ui and src/app (as ~/ui/lumivane would), and checks
# that each library gets the sources its folders give it: a filter tested
# against absolute paths once emptied the logic library there.
set -euo pipefail
src=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
copy=$tmp/ui/src/app/lumivane
mkdir -p "$copy"
# What the build reads: the top-level files and the folders it globs.
find "$src" -maxdepth 1 -type f -exec cp {} "$copy/" \;
for d in src tests fuzz bench assets tools; do
  cp -r "$src/$d" "$copy/"
done

cmake -S "$copy" -B "$copy/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$tmp/configure.log" 2>&1 || {
  cat "$tmp/configure.log" >&2
  exit 1
}

# The sources a target compiles (those under the folder $2 of its own
# folder $1), as paths inside the repository.
objects() {
  { grep -o "^build $1/$2/[^:]*\.cpp\.o:" "$copy/build/build.ninja" || true; } |
    sed -e "s|^build $1/||" -e 's|\.o:$||' -e "s|^|${3:-}|" | sort -u
}
# The sources the layout gives a target, found without CMake's filters.
expected() {
  (cd "$copy" && find "$@") | { grep '\.cpp$' || true; } | sort -u
}

status=0
check() {
  local what=$1 got=$2 want=$3
  if [ -z "$got" ] || [ "$got" != "$want" ]; then
    echo "$what: the build's sources differ from the folders' (< build, > folders):" >&2
    diff <(echo "$got") <(echo "$want") >&2 || true
    status=1
  else
    echo "$what: $(echo "$got" | grep -c .) sources"
  fi
}
check lumivane_logic "$(objects CMakeFiles/lumivane_logic.dir src)" \
  "$(expected src -path src/app -prune -o -path '*/ui' -prune -o -type f -print)"
check lumivane_ui "$(objects CMakeFiles/lumivane_ui.dir src)" "$(expected src -path '*/ui/*' -type f)"
check lumivane "$(objects CMakeFiles/lumivane.dir src)" "$(expected src/app -name 'keychaincredentials.*' -prune -o -type f -print)"
check lumivane_testsupport "$(objects tests/CMakeFiles/lumivane_testsupport.dir support tests/)" \
  "$(expected tests/support -name testmain.cpp -prune -o -type f -print)"
exit $status

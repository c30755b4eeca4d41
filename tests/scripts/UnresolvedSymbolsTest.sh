#!/usr/bin/env bash
# tests/support/unresolved-symbols.sh in a small build folder: an object that calls an inline
# Qt function whose defining header it leaves out is found, though a shared library of the
# build, which a program of it loads, exports its own copy; with the header it passes.
# Arguments: the source folder, Qt Core's library, its include folders (joined by ":"), then
# the compiler and its flags.
set -uo pipefail
source_dir="$1"
qt_core="$2"
IFS=: read -ra qt_includes <<<"$3"
shift 3
compile=("$@")
for folder in "${qt_includes[@]}"; do
  compile+=(-isystem "$folder")
done

# Each step says so as it starts, with the seconds since the start: a run stopped at its time-out
# shows where it was.
step() { echo "[$SECONDS s] $*"; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
build="$work/build"
mkdir -p "$build/CMakeFiles/app.dir" "$build/CMakeFiles/lib.dir"

# The library's copy of QStringView::toUShort, from a source that includes <QString>.
printf '#include <QString>\nunsigned short libraryValue(QStringView v) { return v.toUShort(); }\n' >"$work/library.cpp"
printf 'unsigned short libraryValue(QStringView v);\n' >"$work/declaration.h"
printf '#include <QtCore/qstringview.h>\n#include "declaration.h"\nint main() { return libraryValue(u"1"); }\n' \
  >"$work/main.cpp"
step "building the library and the program…"
"${compile[@]}" -fPIC -c "$work/library.cpp" -o "$build/CMakeFiles/lib.dir/library.o" || exit 1
"${compile[@]}" -shared "$build/CMakeFiles/lib.dir/library.o" "$qt_core" -o "$build/libbuild.so" || exit 1
"${compile[@]}" -fPIC -c "$work/main.cpp" -o "$build/CMakeFiles/app.dir/main.o" || exit 1
"${compile[@]}" "$build/CMakeFiles/app.dir/main.o" -L"$build" -lbuild "$qt_core" -Wl,-rpath,"$build" \
  -o "$build/program" || exit 1

failures=0
check() { # what it shows, expected exit status, text the output must hold
  local output status
  step "running the check: $1…"
  output="$(bash "$source_dir/tests/support/unresolved-symbols.sh" "$build" 2>&1)"
  status=$?
  if [ "$status" -ne "$2" ] || ! grep -qF -- "$3" <<<"$output"; then
    echo "FAIL: $1: exit $status (expected $2), output:" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  fi
}

# The object under test: a call of QStringView::toUShort, with the header it includes.
compile_leaning() {
  step "compiling the source that includes <$1>…"
  printf '#include <%s>\nunsigned short leaning(QStringView v) { return v.toUShort(); }\n' "$1" \
    >"$work/leaning.cpp"
  "${compile[@]}" -fPIC -c "$work/leaning.cpp" -o "$build/CMakeFiles/app.dir/leaning.o" || exit 1
}

# A source that only reads the declaration leaves a reference the library's copy answers.
compile_leaning QtCore/qstringview.h
check "a reference only the build's own shared library answers" 1 \
  "CMakeFiles/app.dir/leaning.o: QStringView::toUShort(bool*, int) const"

compile_leaning QString
check "the same source with the header that defines it" 0 "3 object files: every symbol they use is defined"

step "done"
exit $((failures > 0))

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

# The library's copy of QStringView::toUShort, from a source that includes <QString>. The
# program calls into the library, so that it loads it, and reads no Qt header itself.
printf '#include <QString>\nunsigned short libraryValue(const char16_t *text) { return QStringView(text).toUShort(); }\n' \
  >"$work/library.cpp"
printf 'unsigned short libraryValue(const char16_t *text);\nint main() { return libraryValue(u"1"); }\n' \
  >"$work/main.cpp"
# The object under test, a call of QStringView::toUShort: with only the header that declares it,
# and with the one that defines it.
leaning='unsigned short leaning(QStringView v) { return v.toUShort(); }'
printf '#include <QtCore/qstringview.h>\n%s\n' "$leaning" >"$work/declares.cpp"
printf '#include <QString>\n%s\n' "$leaning" >"$work/defines.cpp"

# Each source that reads Qt takes seconds to compile, and none needs another: side by side.
step "compiling the library, the program and the source under test with either header…"
compiles=()
compile_object() {
  "${compile[@]}" -fPIC -c "$1" -o "$2" &
  compiles+=($!)
}
compile_object "$work/library.cpp" "$build/CMakeFiles/lib.dir/library.o"
compile_object "$work/main.cpp" "$build/CMakeFiles/app.dir/main.o"
compile_object "$work/declares.cpp" "$work/declares.o"
compile_object "$work/defines.cpp" "$work/defines.o"
compiled=1
for pid in "${compiles[@]}"; do wait "$pid" || compiled=0; done
[ "$compiled" -eq 1 ] || exit 1
step "linking the library and the program…"
"${compile[@]}" -shared "$build/CMakeFiles/lib.dir/library.o" "$qt_core" -o "$build/libbuild.so" || exit 1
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

# A source that only reads the declaration leaves a reference the library's copy answers.
cp "$work/declares.o" "$build/CMakeFiles/app.dir/leaning.o"
check "a reference only the build's own shared library answers" 1 \
  "CMakeFiles/app.dir/leaning.o: QStringView::toUShort(bool*, int) const"

cp "$work/defines.o" "$build/CMakeFiles/app.dir/leaning.o"
check "the same source with the header that defines it" 0 "3 object files: every symbol they use is defined"

step "done"
exit $((failures > 0))

#!/usr/bin/env bash
# Lists the symbols an object file of the build uses that nothing defines for it: not another
# object's own definition, a shared library from outside the build the programs load, or a
# static library they link.
# A source that leans on a precompiled header for an inline Qt function (declared in one
# header, defined in another it never includes) compiles without it into such a reference;
# GCC's linker then takes another object's weak copy, other linkers fail. Only a build
# without precompiled headers shows them. Exit status 1 when any is found.
set -euo pipefail
build="${1:?usage: unresolved-symbols.sh BUILD_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mapfile -t objects < <(find "$build" -path '*/CMakeFiles/*' -name '*.o' | sort)
if [ ${#objects[@]} -eq 0 ]; then
  echo "no object files under $build" >&2
  exit 1
fi

# One pass over every object: "object symbol type".
# Each batch writes a file of its own: lines of parallel writers would interleave in a pipe.
mkdir "$work/batches"
printf '%s\0' "${objects[@]}" | xargs -0 -n 64 -P "$(nproc)" sh -c \
  'nm -P -A "$@" >"$(mktemp "$0/XXXXXX")"' "$work/batches"
cat "$work/batches"/* | awk '{ sub(/:$/, "", $1); print $1, $2, $3 }' >"$work/symbols"

# Strong definitions of the objects. Weak and unique ones are copies of inline code and
# stand in for a definition the object should have made itself; vtables and type data are
# always weak.
awk '$3 ~ /^[TDBRCGSAI]$/ || ($3 ~ /^[VW]$/ && $2 ~ /^_ZT[VIS]/) { print $2 }' "$work/symbols" \
  | sort -u >"$work/defined"

# What the linked programs take from outside the build: their shared libraries, and the
# static libraries outside the build tree that the link lines name.
mapfile -t programs < <(find "$build" -type f -executable ! -name '*.so*' ! -path '*/CMakeFiles/*' \
  -exec sh -c 'head -c 4 "$1" | grep -q ELF' _ {} \; -print)
# The build's own shared libraries are the objects themselves: their copies of inline code
# would stand in for the definitions the check looks for.
build_path="$(cd "$build" && pwd -P)/"
for program in "${programs[@]}"; do
  ldd "$program" 2>/dev/null | awk '/=> \// { print $3 } /^\t\// { print $1 }'
done | sort -u | xargs -r realpath | awk -v build="$build_path" 'index($0, build) != 1' \
  | sort -u >"$work/shared"
# One nm for them all: a loaded machine starts each process late.
xargs -r -d '\n' nm -D --defined-only -P -A <"$work/shared" 2>/dev/null \
  | awk '{ sub(/@.*/, "", $2); print $2 }' >>"$work/defined"
grep -ohE '(^| )/usr/[^ :$]*\.a( |$)' "$build/build.ninja" | tr -d ' ' | sort -u | while read -r archive; do
  [ -f "$archive" ] && nm --defined-only -P "$archive" 2>/dev/null | awk '$2 ~ /^[TDBRCGSAIWV]$/ { print $1 }'
done >>"$work/defined" || true
sort -u -o "$work/defined" "$work/defined"

# Each object's references, as "object symbol".
awk '$3 == "U" { print $1, $2 }' "$work/symbols" >"$work/uses"
awk '{ print $2 }' "$work/uses" | sort -u \
  | grep -vE '^(_GLOBAL_OFFSET_TABLE_|__dso_handle|_DYNAMIC|__ehdr_start|__(start|stop)_.*)$' \
  | comm -23 - "$work/defined" >"$work/missing" || true
if [ -s "$work/missing" ]; then
  awk 'NR == FNR { missing[$1] = 1; next } ($2 in missing) { print }' "$work/missing" "$work/uses" | sort -u \
    | while read -r object symbol; do
        echo "${object#"$build"/}: $(echo "$symbol" | c++filt)"
      done
  echo "Each source must include the headers that define what it uses." >&2
  exit 1
fi
echo "${#objects[@]} object files: every symbol they use is defined"

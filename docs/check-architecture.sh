#!/bin/bash
# Fails when the diagram in docs/architecture.md no longer matches the tree:
# a library that a CMakeLists.txt defines (the tests' and the benchmark's
# aside) is not one of its subgraphs, a subgraph is no such library, or a
# class it names (a node whose id begins with a capital) has no header of that
# name. CTest runs it; it reads files only.
#
#   docs/check-architecture.sh [SOURCE_DIR]
set -euo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
doc="$root/docs/architecture.md"
problems=0
problem() {
  echo "check-architecture: $*" >&2
  problems=$((problems + 1))
}

[ -f "$doc" ] || {
  echo "check-architecture: $doc is missing" >&2
  exit 1
}
diagram=$(awk '/^```mermaid$/ {inside = 1; next} inside && /^```$/ {exit} inside' "$doc")
[ -n "$diagram" ] || {
  echo "check-architecture: no mermaid diagram in $doc" >&2
  exit 1
}

# The diagram's ids: labels ("..." and |...|), comments and the brackets
# around labels go; lines that only style or arrange the diagram are skipped.
ids=$(sed -E -e 's/%%.*//' -e 's/"[^"]*"//g' -e 's/\|[^|]*\|//g' \
  -e 's/\[[^]]*\]|\([^)]*\)|\{[^}]*\}//g' <<<"$diagram" |
  awk '$1 ~ /^(flowchart|graph|direction|classDef|class|style|linkStyle|click|end)$/ {next}
       $1 == "subgraph" {print "library", $2; next}
       {
         while (match($0, /[A-Za-z_][A-Za-z0-9_]*/)) {
           print "node", substr($0, RSTART, RLENGTH)
           $0 = substr($0, RSTART + RLENGTH)
         }
       }' | sort -u)
diagramLibraries=$(awk '$1 == "library" {print $2}' <<<"$ids" | sort -u)

# The libraries CMake builds for the program: add_library(NAME KIND ...),
# aliases and imported targets aside.
cmakeLibraries=$(find "$root" \( -path "$root/.git" -o -path "$root/build*" -o -path "$root/tests" \
  -o -path "$root/bench" \) -prune -o -name CMakeLists.txt -print |
  while read -r file; do tr '\n' ' ' <"$file" | grep -oE 'add_library\([[:space:]]*[^[:space:])]+[[:space:]]+[^[:space:])]+' || true; done |
  sed -E 's/add_library\([[:space:]]*//' |
  awk '$2 != "ALIAS" && $2 != "IMPORTED" {print $1}' | sort -u)
[ -n "$cmakeLibraries" ] || problem "no add_library found under $root"

for library in $cmakeLibraries; do
  grep -qxF "$library" <<<"$diagramLibraries" ||
    problem "the library $library is not in the diagram (a subgraph with the id $library)"
done
for library in $diagramLibraries; do
  grep -qxF "$library" <<<"$cmakeLibraries" ||
    problem "the diagram shows a library $library that no CMakeLists.txt defines"
done

headers=$(find "$root" \( -path "$root/.git" -o -path "$root/build*" \) -prune -o -name '*.h' -print |
  sed 's|.*/||' | sort -u)
classes=0
while read -r kind id; do
  [ "$kind" = node ] || continue
  case "$id" in
  [A-Z]*)
    classes=$((classes + 1))
    grep -qxF "$id.h" <<<"$headers" || problem "the diagram names $id, but no $id.h is in the tree"
    ;;
  *)
    grep -qxF "$id" <<<"$diagramLibraries" ||
      problem "the diagram links $id, which is neither a subgraph nor a class"
    ;;
  esac
done <<<"$ids"

if [ "$problems" -gt 0 ]; then
  echo "check-architecture: $doc needs updating: $problems found" >&2
  exit 1
fi
echo "check-architecture: $(wc -w <<<"$cmakeLibraries") libraries and $classes classes, all in the diagram and the tree"

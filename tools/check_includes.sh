#!/usr/bin/env bash
# Include directions: every file below src/ and sim/ includes headers of its own library and
# of the libraries listed before it in CONVERTER_LIBRARIES (root CMakeLists.txt), never of a
# library after it and never a test file. A file's library is the longest listed folder that
# holds it. Tests include test headers of their own folder and of tests/support only.
# Prints each offending line and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t folders < <(awk '{ sub(/#.*/, "") }
    /^set\(CONVERTER_LIBRARIES/ { on = 1; sub(/^set\(CONVERTER_LIBRARIES/, "") }
    on { done = sub(/\).*/, ""); n = split($0, w, /[ \t]+/); for (i = 1; i <= n; i++) if (w[i] != "") print w[i]; if (done) exit }' CMakeLists.txt)
[ ${#folders[@]} -gt 0 ] || { echo "check_includes: no CONVERTER_LIBRARIES list in CMakeLists.txt" >&2; exit 2; }

# Rank of the library holding a path (index in the list), -1 outside every library.
rank_of() {
    local path=$1 best=-1 bestlen=0 i
    for i in "${!folders[@]}"; do
        local f=${folders[$i]}
        if [[ $path == "$f"/* && ${#f} -gt $bestlen ]]; then
            best=$i
            bestlen=${#f}
        fi
    done
    echo "$best"
}

status=0
while IFS= read -r file; do
    own=$(rank_of "$file")
    [ "$own" -ge 0 ] || continue
    dir=$(dirname "$file")
    while IFS=: read -r line header; do
        # "x/y.h" is rooted at src/ or the top folder; a bare or ../ name is beside the file.
        if [[ $header == */* && $header != ../* && $header != ./* ]]; then
            if [ -e "src/$header" ]; then target="src/$header"; else target=$header; fi
        else
            target=$(realpath -m --relative-to=. "$dir/$header")
        fi
        if [[ $target == tests/* || $target == bench/* ]]; then
            echo "$file:$line: includes the test file $header"
            status=1
            continue
        fi
        theirs=$(rank_of "$target")
        if [ "$theirs" -gt "$own" ]; then
            echo "$file:$line: ${folders[$own]} includes $header of ${folders[$theirs]}, a library above it"
            status=1
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed -E 's/^([0-9]+):.*"([^"]+)".*/\1:\2/')
done < <(find src sim -type f \( -name "*.h" -o -name "*.cpp" \) | sort)

# Tests and benchmarks take their stand-ins from their own folder or tests/support, never from
# another test folder.
while IFS= read -r file; do
    dir=$(dirname "$file")
    while IFS=: read -r line header; do
        if [[ $header == tests/* ]]; then
            target=$header
        elif [[ $header == */* && $header != ../* && $header != ./* ]]; then
            continue
        elif [ -e "$dir/$header" ] || [ ! -e "tests/support/$header" ]; then
            target=$(realpath -m --relative-to=. "$dir/$header")
        else
            target="tests/support/$header"
        fi
        if [[ $target == tests/* && $(dirname "$target") != "$dir" && $target != tests/support/* ]]; then
            echo "$file:$line: includes $header of another test folder; shared stand-ins belong in tests/support"
            status=1
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed -E 's/^([0-9]+):.*"([^"]+)".*/\1:\2/')
done < <(find tests bench -type f \( -name "*.h" -o -name "*.cpp" \) | sort)

[ $status -eq 0 ] && echo "check_includes: ${#folders[@]} libraries, no include points up"
exit $status

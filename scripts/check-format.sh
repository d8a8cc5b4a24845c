#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the project's .clang-format; lists the files.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
    if [ "$(id -u)" = 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q clang-format >/dev/null
    else
        echo "clang-format is missing: sudo apt-get install clang-format" >&2
        exit 1
    fi
fi
unformatted=()
while IFS= read -r file; do
    if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done < <(git ls-files '*.cpp' '*.h')
if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'not formatted (clang-format -i):\n' >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "formatting: all files match .clang-format"

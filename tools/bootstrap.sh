#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing.
# Package lists: tools/packages/*.txt (one package a line, '#' starts a comment).
# Optional configurations add their own list: --fuzz adds tools/packages/optional/fuzz.txt,
# --bench adds tools/packages/optional/bench.txt.
# Safe to run again: with nothing missing it installs nothing and never calls apt-get.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lists=("$here"/packages/*.txt)
for arg in "$@"; do
  case "$arg" in
    --fuzz) lists+=("$here/packages/optional/fuzz.txt") ;;
    --bench) lists+=("$here/packages/optional/bench.txt") ;;
    *) echo "bootstrap: unknown option $arg" >&2; exit 2 ;;
  esac
done

wanted=$(cat "${lists[@]}" | sed -e 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)

missing=()
for pkg in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  if [ "$status" != "install ok installed" ]; then
    missing+=("$pkg")
  fi
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo "$@"
  else
    echo "bootstrap: these packages are missing: ${missing[*]}" >&2
    echo "bootstrap: installing them needs root; run as root or give this user sudo rights." >&2
    exit 1
  fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi

# The number tests switch to a locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "bootstrap: generating the de_DE.UTF-8 locale"
  as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

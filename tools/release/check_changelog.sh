#!/usr/bin/env bash
# Fails unless CHANGELOG has an entry for the release VERSION: a heading
# "## VERSION" (optionally followed by " - DATE" or " (DATE)") with at least
# one line of text under it before the next heading.
#
# Usage: tools/release/check_changelog.sh CHANGELOG.md VERSION
set -euo pipefail
changelog=$1
version=$2
if [ ! -f "$changelog" ]; then
  echo "changelog: $changelog is missing" >&2
  exit 1
fi
# The version's dots are literal.
pattern="^## ${version//./\\.}([[:space:]]|$)"
if ! grep -Eq "$pattern" "$changelog"; then
  echo "changelog: $changelog has no entry for release $version" \
       "(a heading \"## $version\")" >&2
  exit 1
fi
body=$(awk -v pattern="$pattern" '
  $0 ~ pattern { inside = 1; next }
  inside && /^## / { exit }
  inside && NF { count++ }
  END { print count + 0 }' "$changelog")
if [ "$body" -eq 0 ]; then
  echo "changelog: the entry for release $version in $changelog is empty" >&2
  exit 1
fi
echo "changelog: $changelog has an entry for release $version"

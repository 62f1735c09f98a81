#!/bin/sh
# Writes its working folder and its arguments, one a line, to $QUILLET_ARGV_OUT.
{ pwd; for a in "$@"; do printf '%s\n' "$a"; done; } > "$QUILLET_ARGV_OUT.part"
mv "$QUILLET_ARGV_OUT.part" "$QUILLET_ARGV_OUT"

#!/bin/bash
# Writes a program's manual page from its own --help and --version, so that the page tells of exactly the options the
# program has, and an include file with what --help has no room for (the NAME line, FILES, EXAMPLES, SEE ALSO).
#   usage: packaging/man/make-manpage.sh PROGRAM INCLUDE_FILE PAGE.1.gz [HELP2MAN_OPTION...]
# SOURCE_DATE_EPOCH, when set, dates the page, so that the same source gives the same page; HELP2MAN names the
# help2man to run.
set -euo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 PROGRAM INCLUDE_FILE PAGE.1.gz [HELP2MAN_OPTION...]" >&2
  exit 2
fi
program=$1
include=$2
page=$3
shift 3

# A sanitizer build ends with a leak check, which Qt's own allocations can fail (run-tests.sh turns it off for the
# tests too); a program it ends leaves its help unflushed, and help2man would take what came.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

roff=$("${HELP2MAN:-help2man}" --no-info --include="$include" "$@" "$program")
# help2man makes a subsection of every heading it does not know; these two are sections of a manual page of their own.
roff=$(sed -e 's/^\.SS "Commands:"$/.SH COMMANDS/' -e 's/^\.SS "Exit codes:"$/.SH "EXIT STATUS"/' <<<"$roff")
if ! grep -qx '\.SH "EXIT STATUS"' <<<"$roff"; then
  echo "$0: $program --help has no \"Exit codes:\" heading, so its page would have no EXIT STATUS" >&2
  exit 1
fi

# -n leaves the name and time out of the gzip header, so the same page gives the same bytes.
gzip -9n <<<"$roff" >"$page.tmp"
mv "$page.tmp" "$page"

# The figures of one read in ar488-sim's chunk log, from its first "PE" on.
# The log holds only what the program sends (one line per chunk: milliseconds
# since the start, a blank, the bytes escaped); what comes back is counted
# from the image: one reply per "PE", the value's decimal digits and CR LF,
# and for each "++ver" the adapter's version line and CR LF.
#
#   awk -v versionBytes=N -f chunk-log-figures.awk VALUES CHUNKLOG
#
# VALUES holds the image's 2048 bytes in decimal, one a line
# (od -An -v -tu1 -w1). Prints: asks ("PE"), catch-ups ("++ver"), bytes sent,
# bytes received, and the stamps of the first and the last chunk (ms).
FNR == NR {
  replyBytes[61440 + FNR - 1] = length($1) + 2
  next
}
!started && !/PE[0-9]/ { next }
{
  started = 1
  if (!asks) first = $1
  last = $1
  chunk = substr($0, index($0, " ") + 1)
  rest = chunk
  while (match(rest, /PE[0-9]+/)) {
    ++asks
    received += replyBytes[substr(rest, RSTART + 2, RLENGTH - 2) + 0]
    rest = substr(rest, RSTART + RLENGTH)
  }
  rest = chunk
  while (match(rest, /\+\+ver/)) {
    ++catchUps
    received += versionBytes + 2
    rest = substr(rest, RSTART + RLENGTH)
  }
  gsub(/\\x[0-9A-Fa-f][0-9A-Fa-f]/, "x", chunk)
  gsub(/\\./, "x", chunk)
  sent += length(chunk)
}
END { printf "%d %d %d %d %s %s\n", asks, catchUps, sent, received, first, last }

#!/usr/bin/env bash
# The shared library exports its public interface and nothing internal: every
# C++ symbol it defines for others is in the namespace fusiontracker or one of
# the libraries it speaks (the standard library's, OpenCV's). The programs
# built on it take base's per-process state from it instead of holding their
# own copy, which would not see what the library records.
# Usage: exported_symbols.sh LIBRARY PROGRAM...
set -euo pipefail
library="$1"
shift
status=0

# A mangled name's first component: after _Z, the special names (typeinfo,
# vtables, guard variables, thunks, local entities) and N's qualifiers.
allowed='^_Z(T[ISVT]|GV|Th[n0-9]+_|Tv[n0-9]+_[n0-9]+_|Z)*N?[rVKRO]*(St|S[absiod]|13fusiontracker|2cv|9__gnu_cxx)'
linker='^(__bss_start|_edata|_end|_init|_fini)$'
internal=$(nm -D --defined-only "$library" | awk '{ print $3 }' | grep -vE "$allowed" | grep -vE "$linker" || true)
if [ -n "$internal" ]; then
  echo "exported_symbols.sh: $library exports internal names:" >&2
  c++filt <<<"$internal" >&2
  status=1
fi
public=$(nm -DC --defined-only "$library" | grep -c " fusiontracker::Tracker::update(cv::Mat const&)$" || true)
if [ "$public" -ne 1 ]; then
  echo "exported_symbols.sh: $library does not export fusiontracker::Tracker::update" >&2
  status=1
fi

# The per-process state of base (lost outputs, claimed files, stage profile).
for program in "$@"; do
  own=$(nm -C --defined-only "$program" |
        grep -E "LostOutputWatch::|RunFileClaim::|stage_profile::|recordLostOutput|claimedAs" || true)
  if [ -n "$own" ]; then
    echo "exported_symbols.sh: $program holds its own copy of the library's state:" >&2
    echo "$own" >&2
    status=1
  fi
done
exit $status

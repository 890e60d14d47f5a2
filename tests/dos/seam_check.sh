#!/usr/bin/env bash
# Runs SEAMCHK.EXE in DOSBox (a Sound Blaster 16, EMS on) and checks its report: every check
# passed, the formatted line, the exit routines in reverse order, and exit status 3.
# Usage: seam_check.sh <SEAMCHK.EXE> <work folder>
set -euo pipefail
source "$(dirname "$0")/dosbox.sh"
[ $# -eq 2 ] || { echo "usage: $0 <SEAMCHK.EXE> <work folder>" >&2; exit 2; }
PROGRAM=$(realpath "$1") WORK=$(realpath -m "$2")

rm -rf "$WORK"
dosbox_config "$WORK" sb16 on "set SEAM_CHECK=a b" "set TUNEKIT_KEYS=600:a,1200:b" \
  "SEAMCHK.EXE > REPORT.TXT" "if errorlevel 4 echo above 3 > STATUS.TXT" \
  "if not errorlevel 3 echo below 3 > STATUS.TXT"
cp "$PROGRAM" "$WORK/c/SEAMCHK.EXE"
dosbox_run "$WORK" ""

report=$(tr -d '\r' <"$WORK/c/REPORT.TXT")
echo "$report"
ok=0
expect_line() {
  grep -qxF -- "$1" <<<"$report" || { echo "missing line: $1"; ok=1; }
}
expect_line "[  -42|ab  |BEEF|z|4000000000|%]"
expect_line "exit routine 2"
[ "$(tail -1 <<<"$report")" = "exit routine 1" ] || { echo "exit routines out of order"; ok=1; }
grep -q "^FAILED" <<<"$report" && ok=1
grep -qE "^[0-9]+ passed, 0 failed$" <<<"$report" || ok=1
if [ -s "$WORK/c/STATUS.TXT" ]; then
  echo "exit status $(tr -d '\r' <"$WORK/c/STATUS.TXT")"
  ok=1
fi
exit $ok

#!/usr/bin/env bash
# End-to-end check of irtick.exe and irtick-analyze.exe under Wine: a COM
# name mapped to a pseudo-terminal of irtick-sim (the Linux build's), keys
# put into the program's console by send_console_keys.exe; irtick.exe's
# exact output compared, irtick-analyze.exe's live frames and saved capture
# compared with the Linux build's reading of the same bytes.
#
#   scripts/check-windows-e2e.sh [windows-build] [linux-build]
#                                    default: build-win build
#
# The Windows build needs irtick.exe, irtick-analyze.exe and
# tests/win32/send_console_keys.exe (scripts/check-windows.sh builds them),
# the Linux build irtick-sim and irtick-analyze.  Wine's prefix is a fresh
# temporary folder, removed at the end, unless WINEPREFIX names one to use
# (and keep: CI shares one with scripts/check-windows.sh).  Every Wine
# command runs in a private mount namespace in which each /dev/ttyS* is
# covered by /dev/null: Wine maps /dev/ttyS* to COM ports by itself, and no
# run may reach the machine's own serial ports (/dev/ttyS0 may be its
# console).  Exit status 0 when every check passed.
set -euo pipefail
source "$(dirname "$0")/cover-serial-ports.sh"
cd "$(dirname "$0")/.."
winBuild=${1:-build-win}
linuxBuild=${2:-build}

irtickExe=$winBuild/irtick.exe
analyzeExe=$winBuild/tools/irtick-analyze/irtick-analyze.exe
sendKeysExe=$winBuild/tests/win32/send_console_keys.exe
sim=$linuxBuild/tools/irtick-sim/irtick-sim
analyze=$linuxBuild/tools/irtick-analyze/irtick-analyze
for program in "$irtickExe" "$analyzeExe" "$sendKeysExe" "$sim" "$analyze"; do
  if [ ! -x "$program" ]; then
    echo "missing: $program (build $winBuild with scripts/check-windows.sh, $linuxBuild with cmake)" >&2
    exit 1
  fi
done

# How long any one Wine step or wait may take, in seconds: generous, for
# a loaded machine.
wineTimeout=90

source scripts/steps.sh
Fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# --- Wine prefix and clean-up -------------------------------------------------
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
ownPrefix=""
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/irtick-wine-e2e.XXXXXX")
  ownPrefix=$WINEPREFIX
fi
export WINEPREFIX
work=$(mktemp -d "${TMPDIR:-/tmp}/irtick-wine-e2e-work.XXXXXX")
simPid=""
holderPid=""
Cleanup() {
  if [ -n "$simPid" ]; then kill "$simPid" 2>/dev/null || true; fi
  if [ -n "$holderPid" ]; then kill "$holderPid" 2>/dev/null || true; fi
  # Ends only this prefix's Wine server and the Wine programs it runs.
  timeout 30 wineserver -k 2>/dev/null || true
  if [ -n "$ownPrefix" ]; then rm -rf "$ownPrefix"; fi
  rm -rf "$work"
}
trap Cleanup EXIT

Wine() {
  timeout "$wineTimeout" wine "$@"
}

if [ -n "$ownPrefix" ]; then
  Step "creating the Wine prefix $WINEPREFIX"
else
  Step "starting Wine in the prefix $WINEPREFIX"
fi
Wine cmd /c exit </dev/null >/dev/null 2>&1 || Fail "the Wine prefix could not be made"
StepDone

# Maps COM5 to a path and restarts the Wine server, which reads the ports
# when it starts.
MapCom5() {
  Wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /d "$1" /f </dev/null >/dev/null 2>&1 ||
    Fail "wine reg add COM5"
  timeout 30 wineserver -k 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null || true
  # The background services start here, with no inherited streams.
  Wine cmd /c exit </dev/null >/dev/null 2>&1 || Fail "Wine did not start again"
}

# Waits until the command succeeds, at most wineTimeout seconds.
WaitFor() {
  local what=$1 deadline
  shift
  deadline=$(( $(date +%s) + wineTimeout ))
  until "$@"; do
    if [ "$(date +%s)" -ge "$deadline" ]; then Fail "timed out waiting for $what"; fi
    sleep 0.1
  done
}

SpeedIs57600() {
  [ "$(stty -F "$1" speed 2>/dev/null)" = 57600 ]
}
ProcessGone() {
  ! kill -0 "$1" 2>/dev/null
}

# One run of a Windows program on COM5 fed by irtick-sim, ended by keys:
#   Run NAME PROGRAM.exe "ARGUMENTS" "KEYS" SIM-ITEM...
# The arguments name the port (COM5).  Every script starts with
# pause:1000, within which the simulator is stopped (SIGSTOP) and its
# pseudo-terminal set to 9600 baud; once the program has set the line to
# 57600 the simulator goes on, and the bytes that fell due meanwhile go out
# at once (irtick shows values, not their timing; irtick-analyze decodes
# the same bytes however they are grouped).  When the simulator has ended
# (every byte was taken from the pseudo-terminal) the keys go into the
# program's console, so their place in the output is fixed.  The program's
# standard output is a file, its console the pseudo-terminal of script(1).
Run() {
  local name=$1 program=$2 arguments=$3 keys=$4
  shift 4
  local simOut=$work/$name.sim
  local output=$work/$name.out
  local consoleLog=$work/$name.console
  local statusFile=$work/$name.status

  Step "$name: ${program##*/} $arguments, fed: $*, keys: $keys"
  rm -f "$output" "$statusFile"
  "$sim" "$@" >"$simOut" &
  simPid=$!
  WaitFor "irtick-sim's port" test -s "$simOut"
  local pty
  pty=$(head -n 1 "$simOut")
  kill -STOP "$simPid"
  stty -F "$pty" 9600
  echo "   irtick-sim on $pty"
  MapCom5 "$pty"

  # script(1) gives Wine a terminal, so the program gets a console.  Its
  # input is a FIFO held open by a sleeping writer for the whole run:
  # Wine's console turns an end of script's input into a key.
  local fifo=$work/$name.fifo
  mkfifo "$fifo"
  sleep $(( wineTimeout * 2 )) >"$fifo" &
  holderPid=$!
  local command
  command="wine '$program' $arguments >'$output'; echo \$? >'$statusFile'"
  timeout "$wineTimeout" script -qec "$command" /dev/null <"$fifo" >"$consoleLog" 2>&1 &
  local scriptPid=$!

  WaitFor "${program##*/} to set the line to 57600" SpeedIs57600 "$pty"
  kill -CONT "$simPid"
  WaitFor "irtick-sim to end (every byte taken)" ProcessGone "$simPid"
  wait "$simPid" || Fail "irtick-sim ended with status $?"
  simPid=""

  # shellcheck disable=SC2086 # the keys are separate arguments
  Wine "$sendKeysExe" "${program##*/}" $keys </dev/null ||
    Fail "the keys did not reach ${program##*/}"
  wait "$scriptPid" || true
  kill "$holderPid" 2>/dev/null || true
  wait "$holderPid" 2>/dev/null || true
  holderPid=""
  [ -s "$statusFile" ] || Fail "$name: ${program##*/} did not end (see $consoleLog)"
  local status
  status=$(cat "$statusFile")
  [ "$status" = 0 ] || Fail "$name: ${program##*/} ended with status $status"
  echo "   status 0"
  StepDone
}

# Compares a run's output with the expected text on standard input, given
# with LF line ends (irtick.exe writes CR LF).
ExpectOutput() {
  local name=$1
  local want=$work/$name.want
  sed 's/$/\r/' >"$want"
  if ! cmp -s "$want" "$work/$name.out"; then
    echo "$name: unexpected output; expected, then got:" >&2
    od -c "$want" >&2
    od -c "$work/$name.out" >&2
    exit 1
  fi
  echo "   $name: output exact ($(wc -c <"$want") bytes, CR LF)"
}

# --- NEC and Sony decoded; Enter, Space, then F1 ends the run ---------------
Run decode "$irtickExe" "COM5 -n -s12" "enter space f1" \
  pause:1000 nec:0x00:0x45:1 pause:200 sony12:0x75:0x01:2 pause:200
# The NEC frame and its repeat (`Rpt ` after the pause that follows it),
# then a Sony frame twice.  Enter gives two line ends, Space one.
ExpectOutput decode <<'EOF'
211  18  18  18  18  18  18  18  18  35  35  35  35  35  35  35  35  35  18  35  18  18  18  35  18  18  35  18  35  35  35  18  35 
NEC Code: BA45FF00
121 176  29 Rpt  47  28  19  28  19  28  28  28  28  19  19  19 
Sony Code: 000F5
138  47  28  19  28  19  28  28  28  28  19  19  19 
Sony Code: 000F5



EOF

# --- A letter ends the run; microseconds shown ------------------------------
Run letter "$irtickExe" "COM5 -t" "space q" pause:1000 us:1000,2000,3000 pause:100
ExpectOutput letter <<'EOF'
   1024    1984    3008 
EOF

# --- An arrow key ends the run; no wrap correction --------------------------
Run arrow "$irtickExe" "COM5 -r" "enter up" pause:1000 us:64,128,2000 pause:100
# 64 and 128 us are the bytes 1 and 2, shown as they are under -r.
ExpectOutput arrow <<'EOF'
  1   2  31 

EOF

# --- irtick-analyze.exe live: frames as JSON, the capture saved -------------
# The frames' protocol, address, command, data and repeats, one line each,
# from irtick-analyze's JSON lines (CR LF or LF), whatever the order of the
# members.
FrameFields() {
  tr -d '\r' | awk '/"type":"frame"/ {
    out = ""
    n = split("protocol address command data repeats", keys, " ")
    for (i = 1; i <= n; i++) {
      field = "\"" keys[i] "\":"
      value = "?"
      if (match($0, field "(\"[^\"]*\"|[^,}]*)")) {
        value = substr($0, RSTART + length(field), RLENGTH - length(field))
      }
      out = out (i > 1 ? " " : "") value
    }
    print out
  }'
}
analyzeItems=(pause:1000 nec:0x00:0x45:1 pause:200 sony12:0x15:0x01:2 pause:200
  rc5:0x05:0x35 pause:200 samsung:0x07:0x02 pause:200)
savedCapture=$work/analyze-saved.bin
# The arguments go through a shell: the Windows path is quoted.
Run analyze "$analyzeExe" "--json -p COM5 --save '$(winepath -w "$savedCapture" 2>/dev/null)'" "q" \
  "${analyzeItems[@]}"
# The bytes the simulator sends for the same items, written to a file.
sentCapture=$work/analyze-sent.bin
: >"$sentCapture"
"$sim" --fast --port "$sentCapture" "${analyzeItems[@]}" >/dev/null ||
  Fail "irtick-sim could not write $sentCapture"
cmp -s "$sentCapture" "$savedCapture" ||
  Fail "analyze: the saved capture differs from the $(wc -c <"$sentCapture") bytes sent" \
    "($(wc -c <"$savedCapture") saved)"
echo "   analyze: --save holds the $(wc -c <"$savedCapture") bytes sent"
liveFrames=$(FrameFields <"$work/analyze.out")
fileFrames=$("$analyze" --json "$savedCapture" | FrameFields)
# The presses played: NEC 0/0x45 with one repeat, Sony 1/0x15 twice, RC5
# 5/0x35, Samsung32 7/0x02.
expectedCodes=$'"NEC" 0 69\n"Sony" 1 21\n"Sony" 1 21\n"RC5" 5 53\n"Samsung32" 7 2'
liveCodes=$(cut -d' ' -f1-3 <<<"$liveFrames")
if [ "$liveFrames" != "$fileFrames" ] || [ "$liveCodes" != "$expectedCodes" ]; then
  echo "analyze: unexpected frames; live under Wine, then the Linux build on the saved file:" >&2
  printf '%s\n' "$liveFrames" "--" "$fileFrames" >&2
  exit 1
fi
grep -q '"type":"summary"' "$work/analyze.out" || Fail "analyze: no summary (see $work/analyze.out)"
echo "   analyze: $(wc -l <<<"$liveFrames") frames live, as the Linux build reads the saved file"

# --- A COM name mapped nowhere ----------------------------------------------
Step "irtick.exe COM9, a COM name mapped nowhere"
if [ -e "$WINEPREFIX/dosdevices/com9" ]; then Fail "COM9 is mapped in the new prefix"; fi
set +e
output=$(Wine "$irtickExe" COM9 -n </dev/null 2>/dev/null)
status=$?
set -e
# Wine answers a COM name without a device with ERROR_FILE_NOT_FOUND.
expected='Error opening port: \\.\COM9 (2)'
if [ "$status" -ne 255 ] || [ "$output" != "$expected"$'\r' ]; then
  echo "unexpected: status $status, output:" >&2
  printf '%s' "$output" | od -c >&2
  exit 1
fi
echo "   $expected, status 255"
StepDone

echo "== Windows end-to-end checks passed in $(( $(date +%s) - started )) s"

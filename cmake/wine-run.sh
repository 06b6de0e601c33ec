#!/bin/sh
# Runs a Windows program under Wine for CTest and for the test discovery
# after each build: the program's arguments, standard streams and exit
# status pass through unchanged.
#
# Environment: WINEPREFIX (the prefix to use, created on first use),
# IRTICK_WINE (the wine program; default: wine from PATH).
# Wine maps each /dev/ttyS* to a COM port by itself, and no run may reach
# the machine's own serial ports (/dev/ttyS0 may be its console).  So the
# program runs in a private mount namespace with each of them covered by
# /dev/null, also where CTest or a build's test discovery starts it
# directly; the scripts in scripts/ set up that namespace themselves.
if [ "${IRTICK_SERIAL_PORTS_COVERED:-}" != yes ]; then
  # Without root the namespace needs a user namespace of its own.
  [ "$(id -u)" = 0 ] || mapRoot=--map-root-user
  exec unshare --mount --propagation private ${mapRoot:-} -- \
    env IRTICK_SERIAL_PORTS_COVERED=yes sh "$0" "$@"
fi
nullDevice=$(stat -Lc '%t:%T' /dev/null)
for port in /dev/ttyS*; do
  [ -e "$port" ] || continue
  [ "$(stat -Lc '%t:%T' "$port")" = "$nullDevice" ] || mount --bind /dev/null "$port"
  if [ "$(stat -Lc '%t:%T' "$port")" != "$nullDevice" ]; then
    echo "stop: $port is not covered by /dev/null" >&2
    exit 1
  fi
done

wine=${IRTICK_WINE:-wine}
# Wine's own diagnostics stay out of the test output; a new prefix is not
# offered .NET and Gecko.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# Wine's background services (services.exe, winedevice.exe) start with the
# first program and inherit its standard output and error.  Started by the
# test itself, they would hold CTest's pipe open until the Wine server
# ends, seconds after the test.  So they are started here first, with no
# inherited streams; while the server is up this costs a fraction of a
# second.  The same run creates the prefix when it does not exist yet.
"$wine" cmd /c exit </dev/null >/dev/null 2>&1

exec "$wine" "$@"

# The headless desktop session the desktop tests run in: Xvfb, a private session D-Bus, the AT-SPI bus with
# accessibility on, an unlocked gnome-keyring, a tray host and a notification daemon.
# Usage:  source this file; trap hs_stop EXIT; hs_start || exit 1; <run tests>
# Every process it starts is stopped by its own process id in hs_stop.
# Several sessions side by side, handed to CTest's tests one each (scripts/in-desktop-session):
#   source this file; trap hs_stop_sessions EXIT; hs_start_sessions COUNT FOLDER || exit 1;
#   QUENMAR_DESKTOP_SESSIONS=FOLDER ctest -j COUNT --resource-spec-file FOLDER/resources.json ...
HS_SCRIPT=$(realpath "${BASH_SOURCE[0]}")

hs_wait() {  # hs_wait SECONDS CMD...: poll until CMD succeeds
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    (( SECONDS >= deadline )) && { echo "hs: timed out waiting for: $*" >&2; return 1; }
    sleep 0.1
  done
}
hs_owner_pid() {  # hs_owner_pid NAME [ADDRESS]: PID of the process that owns a bus name (session bus by default)
  local bus=(--session); [ -n "${2:-}" ] && bus=(--address "$2")
  gdbus call "${bus[@]}" --dest org.freedesktop.DBus --object-path / \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID "$1" | sed -E 's/.*uint32 ([0-9]+).*/\1/'
}

hs_start() {
  HS_DIR=$(mktemp -d -t hs.XXXXXX) || return 1; export HS_DIR
  HS_PIDS=()
  export XDG_RUNTIME_DIR="$HS_DIR/run" XDG_DATA_HOME="$HS_DIR/data" XDG_CONFIG_HOME="$HS_DIR/config" XDG_CACHE_HOME="$HS_DIR/cache"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

  # 1. X server: -displayfd picks a free display number and writes it once the server accepts clients.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$HS_DIR/display" 2>"$HS_DIR/xvfb.log" &
  HS_PIDS+=($!)
  hs_wait 10 test -s "$HS_DIR/display" || return 1
  export DISPLAY=":$(head -n1 "$HS_DIR/display")"

  # 2. Session bus on its own socket; --nofork so that $! is the daemon. ("Failed to set fd limit" is harmless.)
  dbus-daemon --session --nofork --address="unix:path=$HS_DIR/bus" >"$HS_DIR/dbus.log" 2>&1 &
  HS_PIDS+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$HS_DIR/bus"
  hs_wait 10 dbus-send --session --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.GetId || return 1

  # 3. Accessibility bus: the first call activates at-spi-bus-launcher; switch accessibility on BEFORE any
  #    Qt app starts (Qt 6.4 reads it only at start-up; GTK 3 exports regardless).
  hs_wait 10 dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress || return 1
  HS_PIDS+=($(hs_owner_pid org.a11y.Bus))
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
  local a11y; a11y=$(dbus-send --session --dest=org.a11y.Bus --print-reply=literal /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')
  #    The registry is bus-activated on the a11y bus and would OUTLIVE that bus: activate it now, keep its PID.
  hs_wait 10 gdbus call --address "$a11y" --dest org.a11y.atspi.Registry --object-path /org/a11y/atspi/registry \
    --method org.freedesktop.DBus.Peer.Ping || return 1
  HS_PIDS+=($(hs_owner_pid org.a11y.atspi.Registry "$a11y"))

  # 4. Secret Service: gnome-keyring creates (first run) or unlocks the 'login' keyring with the password on stdin.
  printf '%s' "${HS_KEYRING_PASSWORD:-ci-keyring}" | gnome-keyring-daemon --foreground --unlock --components=secrets >"$HS_DIR/keyring.log" 2>&1 &
  HS_PIDS+=($!)
  #    Wait for the name without calling it: a call made before the daemon owns the name would start a second,
  #    locked daemon through bus activation, and that one could win the name.
  hs_wait 10 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q "boolean true"' || return 1

  # 5. XEmbed tray host (QSystemTrayIcon::isSystemTrayAvailable() becomes true) and a notification daemon.
  trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true >"$HS_DIR/trayer.log" 2>&1 &
  HS_PIDS+=($!)
  dunst >"$HS_DIR/dunst.log" 2>&1 &
  HS_PIDS+=($!)
  hs_wait 10 dbus-send --session --dest=org.freedesktop.Notifications --print-reply /org/freedesktop/Notifications \
    org.freedesktop.Notifications.GetServerInformation || return 1
  hs_wait 10 xdotool search --class trayer || return 1
  echo "hs: DISPLAY=$DISPLAY pids=${HS_PIDS[*]}" >&2
}

hs_environment() {  # the session's environment as shell commands, for a program started outside this shell
  local name
  for name in DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME HS_DIR; do
    printf 'export %s=%q\n' "$name" "${!name}"
  done
}

hs_stop() {  # kill exactly the processes hs_start started, newest first, then remove the scratch folder
  local i
  for (( i=${#HS_PIDS[@]}-1; i>=0; i-- )); do kill "${HS_PIDS[i]}" 2>/dev/null || true; done
  for (( i=${#HS_PIDS[@]}-1; i>=0; i-- )); do wait "${HS_PIDS[i]}" 2>/dev/null || true; done
  HS_PIDS=()
  [ -n "${HS_DIR:-}" ] && rm -rf "$HS_DIR"
  return 0
}

hs_start_sessions() {  # hs_start_sessions COUNT FOLDER: COUNT sessions, each kept by a shell of its own
  local count=$1 folder=$2 i
  HS_KEEPERS=()
  for (( i=1; i<=count; i++ )); do
    # The keeper stops its session when told to end (TERM), and ends when this shell does.
    bash -c 'source "$1"; trap hs_stop EXIT; trap "exit 0" TERM INT HUP; hs_start || exit 1
             hs_environment >"$2.part" && mv "$2.part" "$2"
             while kill -0 "$3" 2>/dev/null; do sleep 1 & wait $!; done' \
      keeper "$HS_SCRIPT" "$folder/s$i.env" "$$" &
    HS_KEEPERS+=($!)
  done
  for (( i=1; i<=count; i++ )); do
    until [ -s "$folder/s$i.env" ]; do
      kill -0 "${HS_KEEPERS[i-1]}" 2>/dev/null || { echo "hs: session $i could not start" >&2; return 1; }
      sleep 0.1
    done
  done
  local ids=()
  for (( i=1; i<=count; i++ )); do ids+=("{\"id\": \"s$i\", \"slots\": 1}"); done
  local IFS=,
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"desktop_session": [%s]}]}\n' "${ids[*]}" \
    >"$folder/resources.json"
}

hs_stop_sessions() {  # ends every session hs_start_sessions started, and waits for their keepers
  local pid
  for pid in "${HS_KEEPERS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${HS_KEEPERS[@]}"; do wait "$pid" 2>/dev/null || true; done
  HS_KEEPERS=()
  return 0
}

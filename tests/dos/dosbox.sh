# Sourced by the DOSBox scripts: one headless DOSBox session in a folder of its own, run by
# the DOSBox named by DOSBOX (the one the build found or made; never whichever is on PATH).
#   <folder>/c        the DOS drive C:, the program and its files
#   <folder>/home     DOSBox's HOME, so no user settings are read
#   <folder>/capture  where DOSBox writes its WAV capture

# dosbox_config <folder> <card: sb16|gus|none> <ems: on|off> <autoexec lines...>
dosbox_config() {
  local dir=$1 card=$2 ems=$3 sb=none gus=false
  shift 3
  [ "$card" = sb16 ] && sb=sb16
  [ "$card" = gus ] && gus=true
  mkdir -p "$dir/c" "$dir/capture" "$dir/home"
  # The capture library presses F9 when the marker file is opened; this binds it to the
  # mapper's "record wave".
  echo 'hand_recwave "key 290"' >"$dir/mapper.map"
  echo on >"$dir/c/CAPTURE.ON"
  # The Gravis Ultrasound stays off the Sound Blaster's IRQ; the PC speaker, Tandy and
  # Disney outputs are off, so that the capture holds the card alone (DOSBox's speaker
  # adds a constant level once a program touches port 61h).
  cat >"$dir/dosbox.conf" <<CONF
[sdl]
usescancodes=false
mapperfile=$dir/mapper.map
[dosbox]
captures=$dir/capture
[cpu]
core=auto
cycles=fixed 30000
[mixer]
rate=44100
[sblaster]
sbtype=$sb
sbbase=220
irq=5
dma=1
hdma=5
[gus]
gus=$gus
gusbase=240
gusirq=11
gusdma=3
[speaker]
pcspeaker=false
tandy=off
disney=false
[dos]
ems=$([ "$ems" = on ] && echo true || echo false)
[autoexec]
mount c "$dir/c"
c:
CONF
  printf '%s\n' "$@" exit >>"$dir/dosbox.conf"
}

# dosbox_run <folder> <capture library>: runs the session to its end (at most a minute).
dosbox_run() {
  : "${DOSBOX:?names the DOSBox to run (the tests set it)}"
  HOME="$1/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LD_PRELOAD="$2" \
    timeout -k 5 60 "$DOSBOX" -conf "$1/dosbox.conf" -exit </dev/null >"$1/dosbox.log" 2>&1
}

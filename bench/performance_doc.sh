# What bench/run does with its table, kept apart so that a test can run it
# without the measurements: the whole document goes to the build folder, and
# to docs/PERFORMANCE.md only when asked (--update-docs), so that a run leaves
# the checkout as it was. Sourced by bench/run, from the checkout's top.

update_docs=0

# bench_options ARGUMENT...: sets update_docs; ends the run on anything else.
bench_options() {
  local arg
  for arg in "$@"; do
    case $arg in
      --update-docs) update_docs=1 ;;
      -h | --help)
        echo "usage: bench/run [--update-docs]"
        exit 0
        ;;
      *)
        echo "bench/run: unknown argument '$arg'; usage: bench/run [--update-docs]" >&2
        exit 2
        ;;
    esac
  done
}

# publish_performance TABLE BUILD: the document about TABLE into BUILD, and
# into docs/ with --update-docs. The measurement settings (idle_seconds,
# trace_seconds, startup_runs, key_clicks, scrape_runs) are the caller's.
publish_performance() {
  local table=$1 out=$2/PERFORMANCE.md
  local cpu
  cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  # Figures of earlier changes are history, not this run's: they stay as written.
  local history
  history=$(sed -n '/^## Changes measured/,$p' docs/PERFORMANCE.md 2>/dev/null || true)
  {
    echo "# Performance"
    echo
    echo "Measured by \`bench/run\` on $(date -u '+%Y-%m-%d %H:%M UTC'): $(nproc) cores${cpu:+ ($cpu)}, Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo 6), build type RelWithDebInfo, offscreen platform."
    echo
    cat "$table"
    echo
    sed -e "s/@IDLE@/$idle_seconds/g" -e "s/@TRACE@/$trace_seconds/g" -e "s/@RUNS@/$startup_runs/g" -e "s/@CLICKS@/$key_clicks/g" -e "s/@SCRAPES@/$scrape_runs/g" <<'EOF'
## How each figure is measured

- **Idle cost.** `bench/idle`: the built `zeltrik` polls `supply-sim` (2400 baud pacing) on a pseudo-terminal as COM2, headless, in an empty working directory (so the 100 ms tick). After 2 s of warm-up, the panel's time on a processor over the next @IDLE@ s, summed over its threads from the scheduler's own account (`se.sum_exec_runtime` in `/proc/<pid>/task/*/sched`, finer than the 10 ms clock ticks of `/proc/<pid>/stat`), divided by the wall time that passed; and its voluntary context switches (`voluntary_ctxt_switches` in `/proc/<pid>/task/*/status`) over the same time, per 100 ms tick. Then `strace -c -f` counts the system calls of all its threads for @TRACE@ s, per tick; tracing slows the traced, so the processor time is taken apart, before it. The rows on a real X server run the same under `xvfb-run` (Xvfb, one 1280x1024 screen) on the xcb platform, where the panel's window is mapped and painted as on a desktop.
- **Recording, trend, sequence and metrics.** Eight panels run side by side for the same @IDLE@ s, each in an empty working directory (so the 100 ms tick) against a `supply-sim` of its own: `bench/panel_only`, the program's `HelloApp` without the context menu's tools, which is the panel alone; `zeltrik` with the trend window closed; `zeltrik --record readings.csv`; `zeltrik --trend`; and `zeltrik --sequence steps.csv --repeat 9999`, six steps of 1 s whose checks pass, running throughout with the sequence window open; `zeltrik --headless --record readings.csv` and the same with `--sequence steps.csv --repeat 9999`, the same sequence without widgets, whose figure is against the headless recording's (headless runs only with a tool); and `zeltrik --metrics 127.0.0.1:0`, which `bench/scrape_latency --every-second` scrapes once a second, a `GET /metrics` on the one connection it keeps, as Prometheus keeps its scrape connection. After 2 s of warm-up, each process's time on a processor over the next @IDLE@ s, summed over its threads from `/proc/<pid>/task/*/schedstat` (nanoseconds, as clock ticks are too coarse for these figures), divided by the wall time that passed. Each tool's figure is what it adds to the panel alone, and its ratio to it, in the same run.
- **Sequence step timing.** `bench/step_timing` runs `zeltrik --headless --sequence` on a file of 100 unchecked steps of 0.1 s (their voltages differing, so every step's lines go out) against `supply-sim --log` (2400 baud, an empty working directory: the 100 ms tick) to the run's end, and works from the simulator's log alone, which notes every line it receives with the milliseconds since its start. A step's dwell runs from its last command on the line, so the next step is due at that line's time plus 0.1 s; the delay is the time of the next step's first command (its `SV`) less that due time, over the 99 steps that follow one. The pseudo-terminal does not pace what the panel writes, so a line's log time is the time it was written, the time of its first byte; there is no wire time of its own to take off. The bytes ahead are the lines logged from the due time up to that command (the poll's queries, each with its CR LF), at 10 bits a byte at 2400 baud; the goal is judged on the largest delay less the wire time of its bytes ahead. A step's commands wait for the poll's tick, one line a tick after its query, so the delay runs from nothing to one tick by where the due time falls in it.
- **Scrape round trip.** `bench/scrape_latency` against `zeltrik --metrics 127.0.0.1:0` polling `supply-sim` (2 s after the start, so online and its body whole): a client thread keeps one connection to each, as Prometheus keeps its scrape connection, sends `GET /metrics`, reads the response to the end its `Content-Length` gives and times that on CLOCK_MONOTONIC, @SCRAPES@ times, each followed by the same against the floor, a minimal Qt TCP server (`QTcpServer`, one `readyRead` that writes a fixed answer for each request and keeps the connection) in the bench's process that answers with the panel's whole first response, captured once: the same headers and body, the same size. The figures are the medians.
- **Start-up.** `bench/startup` spawns each program from an empty working directory and takes CLOCK_MONOTONIC just before the spawn. The floor, `bench/floor_window`, is a plain Qt Widgets program that shows one 572 x 390 window and quits once it is exposed; it draws no text, so it never starts the font machinery (fontconfig reading its configuration, the font files). Run with `--text` it shows one line of text in the same window, which is the same floor with that cost in it; that ratio is given beside the goal's for reference. The panel is `bench/startup_probe`: the program as its own `main` starts it (the command line, then `RunOnQt` with the panel and the tools it attaches: context menu, port bindings, reconnect, signals, recording, trend) with an application event filter that, like the floor's, prints the monotonic time of the first expose of a top-level window. Its COM2 is a pseudo-terminal whose far end the bench reads in a thread of its own; the first query is the first byte that arrives there. The panel is ended with SIGTERM once both have happened, as a user would end it, so that it removes its port's lock file (a start that finds a stale one pays for clearing it); peak resident memory is the child's `ru_maxrss` from `wait4`. One start of each warms the page cache, then @RUNS@ of each, alternating. The goals are judged on each program's fastest run, and the medians stand beside them: on this virtual machine the same program's start-up swings by up to half again from one run to the next with the load of the machine's other guests, and the fastest run is the one least slowed by it. The memory figures are medians.
- **Start-up work.** Both programs run once more under `valgrind --tool=callgrind`, each with `--exit-when-shown`, which ends it at its first shown window without taking it down, the panel against `supply-sim` on a pseudo-terminal; the figure is the instructions executed, which the machine's load does not change.
- **SCPI gateway.** `bench/scpi_rtt` runs 1 or 8 client threads on loopback, each sending `MEAS:VOLT?` every 10 ms (100 a second) on a blocking socket with `TCP_NODELAY` and timing each reply line; median and 99th percentile over all replies. The floor, `bench/scpi_floor`, is a minimal Qt TCP server that answers every line with `12.00`, measured in the same run. The gateway is the built `zeltrik --headless --scpi 127.0.0.1:0 --record readings.csv` polling `supply-sim` (2400 baud). While the 8 clients run, the poll's tick is the median gap between consecutive queries in the simulator's log, and every recorded row (one a display period) must carry all eight readings. The idle rows run `bench/idle` a second time with `--scpi 127.0.0.1:0` and no client. Peak resident memory is `VmHWM` after 6 s of `zeltrik --record` and of `zeltrik --headless --record`, each on its own simulator, the windowed one on the offscreen platform (the headless one loads none); the goal is the headless one at most 0.7x the windowed one. `bench/scpi_opc` sends `VOLT 2.00;*OPC?` and `VOLT 3.00;*OPC?` in turn on one connection to the same gateway, each after a pseudo-random pause of up to a second, so that the settings fall at every phase of the poll cycle, and times each answer from the write; a `SYST:ERR?` after each counts the stale ones. The goal is one display period for the cycle that begins after the line, one tick for the line to go out, and the line's wire time.
- **VXI-11.** `bench/vxi11` runs in a network and mount namespace of its own (`unshare`), with its own `rpcbind` on a tmpfs `/run`, the built `zeltrik --headless --scpi 127.0.0.1:0 --vxi11 127.0.0.1:0` and `supply-sim`. `bench/vxi11_rtt` asks `*IDN?` every 10 ms, in turns over the raw socket (one line and its reply) and over VXI-11 (a `device_write` and a `device_read` through libtirpc's client, the server found through the portmapper); median and 99th percentile of each. The idle rows run `bench/idle` with `--vxi11 127.0.0.1:0` and no link, against the first idle run.
- **Decode.** Google Benchmark, medians of five repetitions: `decode::AppendReceived` of a full cycle's text (all eleven field tags, capital and lower-case limits, and the status) into an empty collected text, then `decode::DecodeCycle`; and `setpoint::CommandFor` of "12.5" as an output voltage.
- **Key latency.** The program runs in the bench's process (`HelloApp` on the real Qt services and port table) with COM2 on a pseudo-terminal whose far end a bench thread reads, noting the monotonic time of each read. While it polls as usual, the bench clicks "REM" (`QTest::mouseClick`) @CLICKS@ times at pseudo-random pauses of 20 to 130 ms, so that the clicks fall at every phase of the tick, and times each click to the first byte of its "KRE". Bytes that reach the far end between the click and that byte are the bytes ahead of it; the goal allows 4.17 ms of wire time for each at 2400 baud. A pseudo-terminal does not pace, so the raw figures are the program's own delay.
- **Line load.** The program runs in the bench's process against `supply-sim --baud 2400` for the whole time. The bench's port derives from the real one and sees every receive read of the poll tick. On the decoding tick it takes the program's own collected text (`RxDataBuf`) plus that read's bytes, which is the text the decode searches, and counts the fields in it; on the next tick it checks that each of them is on its display (the drawn text, and the text the display last painted, equal to it: a display given the text it shows already is not painted again) and that the status lamps match the status field. Fields in text that grew past the 100-character limit are counted apart: the panel drops those by design. "Sent not read" compares the replies the simulator's log accounts for (one per query) with the fields in all the bytes the panel read; one reply may still be on the wire when the run stops. Memory is the bench process's resident set (`/proc/self/statm`) after 10 s (half the run when it is shorter than 20 s) and at the end.
EOF
    if [ -n "$history" ]; then
      echo
      echo "$history"
    fi
  } >"$out"
  echo
  echo "written to $out"
  if [ "$update_docs" -eq 1 ]; then
    cp "$out" docs/PERFORMANCE.md
    echo "and to docs/PERFORMANCE.md"
  fi
}

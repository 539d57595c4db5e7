#!/usr/bin/python3
"""The safety rules seen from PyVISA against the simulated supply on its
resistive load (25 ohm: 12 V drives 0.48 A), the built program without a window.

Usage: safety_pyvisa.py ZELTRIK SUPPLY_SIM
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scpi_pyvisa import DEADLINE_S, SUPPLY_SIM, ZELTRIK, Program, eventually, pyvisa  # noqa: E402


class Bench:
    """The simulator with its line log and the program serving SCPI on it."""

    def __init__(self, test, options):
        self.dir = tempfile.TemporaryDirectory()
        test.addCleanup(self.dir.cleanup)
        self.log = os.path.join(self.dir.name, "sim.log")
        sim = subprocess.Popen([SUPPLY_SIM, "--log", self.log], stdout=subprocess.PIPE, text=True, cwd=self.dir.name)
        test.addCleanup(lambda: (sim.terminate(), sim.wait(5), sim.stdout.close()))
        device = sim.stdout.readline().strip()
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(ZELTRIK_COM2=device, XDG_CONFIG_HOME="/nonexistent/zeltrik-test")
        self.audit_file = os.path.join(self.dir.name, "audit.jsonl")
        self.panel = Program(
            [ZELTRIK, "--headless", "--scpi", "127.0.0.1:0", "--audit", self.audit_file, *options], env, self.dir.name
        )
        test.addCleanup(lambda: (self.panel.stop(), self.panel.process.stderr.close()))
        port = self.panel.wait_for_line(r"^zeltrik: SCPI on 127\.0\.0\.1:(\d+)$").group(1)
        self.rm = pyvisa.ResourceManager("@py")
        test.addCleanup(self.rm.close)
        self.resource = f"TCPIP::127.0.0.1::{port}::SOCKET"

    def client(self):
        inst = self.rm.open_resource(
            self.resource, read_termination="\n", write_termination="\n", timeout=int(DEADLINE_S * 1000)
        )
        eventually(lambda: inst.query("MEAS:VOLT?") != "9.91E+37", True)
        inst.write("*CLS")
        return inst

    def lines(self):
        """What the simulator read, in order, without the times."""
        with open(self.log) as log:
            return [line.rstrip("\n").split(" ", 1)[1] for line in log]

    def changes(self):
        """The audit trail's changes, in order: who asked, the text and the outcome, a client by its protocol."""
        with open(self.audit_file, encoding="utf-8") as audit:
            entries = [json.loads(line) for line in audit]
        return [(e["origin"].split(" ")[0], e["text"], e["outcome"], e["reason"]) for e in entries]


class Protection(unittest.TestCase):
    def test_a_current_level_below_the_loads_current_trips_within_a_display_period(self):
        bench = Bench(self, [])
        inst = bench.client()
        inst.write("VOLT:LIM 30;:CURR 1.5;:POW 150;:VOLT 12;:OUTP ON")
        self.assertEqual(inst.query("*OPC?"), "1")
        self.assertEqual(eventually(lambda: inst.query("MEAS:CURR?"), "0.480"), "0.480")
        # The voltage line marks in the simulator's log where the level was set.
        inst.write("VOLT 11.99;:CURR:PROT 0.3;PROT:STAT ON")
        self.assertEqual(eventually(lambda: inst.query("OUTP:PROT:TRIP?"), "1"), "1")
        self.assertEqual(eventually(lambda: inst.query("OUTP?"), "0"), "0")
        lines = bench.lines()
        after = lines[lines.index("SV 11.99") :]
        self.assertIn("KO", after)
        # The cycle in progress, then at most one whole one, before the key.
        self.assertLessEqual(after[: after.index("KO")].count("V"), 2, after)
        self.assertEqual(after.count("KO"), 1)
        inst.write("OUTP ON")
        self.assertEqual(inst.query("SYST:ERR?"), '-221,"Settings conflict; the output protection has tripped"')
        # Cleared with the level still below the current, it would trip again.
        inst.write("CURR:PROT:STAT OFF;:OUTP:PROT:CLE;:OUTP ON")
        self.assertEqual(eventually(lambda: inst.query("OUTP?"), "1"), "1")
        self.assertEqual(inst.query("OUTP:PROT:TRIP?"), "0")
        # The protection's key in the audit trail, between the client's level and its refused switch-on.
        self.assertEqual(
            bench.changes()[-4:],
            [
                ("scpi", "SV 11.99", "sent", None),
                ("protection", "KO", "sent", None),
                ("scpi", "OUTP 1", "refused", "Settings conflict; the output protection has tripped"),
                ("scpi", "KO", "sent", None),
            ],
        )


class Watchdog(unittest.TestCase):
    def test_a_client_that_goes_silent_with_the_output_on_finds_it_off(self):
        bench = Bench(self, [])
        inst = bench.client()
        inst.write("OUTP:PROT:WDOG:DEL 2;:OUTP:PROT:WDOG ON;:OUTP OFF")
        self.assertEqual(inst.query("*OPC?"), "1")
        self.assertEqual(inst.query("SYST:ERR?"), '0,"No error"')
        inst.write("OUTP ON")
        self.assertEqual(inst.query("*OPC?"), "1")
        keys = bench.lines().count("KO")
        # Silent from here: the simulator logs the watchdog's key as it reads it.
        self.assertEqual(eventually(lambda: bench.lines().count("KO"), keys + 1), keys + 1)
        bench.panel.wait_for_line(r"^zeltrik: watchdog: no network client was heard for 2 s with the output on")
        second = bench.client()
        self.assertEqual(eventually(lambda: second.query("OUTP?"), "0"), "0")
        self.assertEqual(bench.lines().count("KO"), keys + 1)
        # The client's own key, then the watchdog's, and nothing between them.
        self.assertEqual(bench.changes()[-2:], [("scpi", "KO", "sent", None), ("watchdog", "KO", "sent", None)])


class SafeStartAndStop(unittest.TestCase):
    def test_the_output_goes_off_once_the_supply_first_answers(self):
        bench = Bench(self, ["--output-off-at-start"])
        inst = bench.client()
        self.assertEqual(eventually(lambda: inst.query("OUTP?"), "0"), "0")
        inst.write("OUTP ON")
        self.assertEqual(eventually(lambda: inst.query("OUTP?"), "1"), "1")
        self.assertEqual(bench.lines().count("KO"), 2)
        self.assertEqual(bench.changes(), [("start", "KO", "sent", None), ("scpi", "KO", "sent", None)])

    def test_the_output_goes_off_when_a_signal_ends_the_program(self):
        bench = Bench(self, ["--output-off-at-exit"])
        inst = bench.client()
        self.assertEqual(eventually(lambda: inst.query("OUTP?"), "1"), "1")
        inst.close()
        self.assertEqual(bench.panel.stop(), 1)
        self.assertEqual(eventually(lambda: bench.lines()[-1], "KO"), "KO")
        self.assertEqual(bench.lines().count("KO"), 1)
        self.assertEqual(bench.changes(), [("exit", "KO", "sent", None)])

    def test_without_the_options_the_output_stays_as_it_was(self):
        bench = Bench(self, [])
        inst = bench.client()
        self.assertEqual(inst.query("OUTP?"), "1")
        inst.close()
        self.assertEqual(bench.panel.stop(), 1)
        self.assertNotIn("KO", bench.lines())


class BadInput(unittest.TestCase):
    def test_a_watchdog_or_slew_out_of_range_ends_the_program_before_anything_is_sent(self):
        for options, said in (
            (["--watchdog", "0"], 'zeltrik: --watchdog: "0" is no whole number of seconds from 1 to 3600.'),
            (["--watchdog", "3601"], 'zeltrik: --watchdog: "3601" is no whole number of seconds from 1 to 3600.'),
            (["--slew", "0"], 'zeltrik: --slew: "0" is neither INF nor a number of V/s from 0.01 to 1000.'),
            (
                ["--options", "bench.options"],
                'zeltrik: bench.options: line 2: unknown key "max-volts" (the keys are max-voltage, max-current, '
                "max-power, slew or watchdog)",
            ),
        ):
            with tempfile.TemporaryDirectory() as folder:
                with open(os.path.join(folder, "bench.options"), "w") as options_file:
                    options_file.write("max-voltage=12\nmax-volts=15\n")
                log = os.path.join(folder, "sim.log")
                sim = subprocess.Popen([SUPPLY_SIM, "--log", log], stdout=subprocess.PIPE, text=True, cwd=folder)
                device = sim.stdout.readline().strip()
                env = dict(os.environ, ZELTRIK_COM2=device, XDG_CONFIG_HOME="/nonexistent/zeltrik-test")
                run = subprocess.run(
                    [ZELTRIK, "--headless", "--scpi", "127.0.0.1:0", *options],
                    env=env, cwd=folder, capture_output=True, text=True, timeout=DEADLINE_S,
                )
                sim.terminate()
                sim.wait(5)
                sim.stdout.close()
                self.assertEqual(run.returncode, 2, options)
                self.assertEqual(run.stderr.splitlines()[0], said)
                self.assertFalse(os.path.exists(log) and open(log).read(), options)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])

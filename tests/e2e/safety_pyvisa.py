#!/usr/bin/python3
"""The safety rules seen from PyVISA against the simulated supply on its
resistive load (25 ohm: 12 V drives 0.48 A), the built program without a window.

Usage: safety_pyvisa.py ZELTRIK SUPPLY_SIM
"""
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
        self.panel = Program([ZELTRIK, "--headless", "--scpi", "127.0.0.1:0", *options], env, self.dir.name)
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


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])

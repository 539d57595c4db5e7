#!/usr/bin/python3
"""The audit trail end to end: the built program without a window, its SCPI
gateway and the simulated supply; a raw-socket client changes the supply and
the audit file, and the journal's copy on standard error, hold one line per
change with the client's address.

Usage: audit_e2e.py ZELTRIK SUPPLY_SIM
"""
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ZELTRIK, SUPPLY_SIM = (os.path.abspath(p) for p in sys.argv[1:3])
DEADLINE_S = 10.0


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=DEADLINE_S)
        self.file = self.sock.makefile("rw", newline="\n")

    def address(self):
        host, port = self.sock.getsockname()[:2]
        return f"{host}:{port}"

    def write(self, line):
        self.file.write(line + "\n")
        self.file.flush()

    def query(self, line):
        self.write(line)
        return self.file.readline().rstrip("\n")

    def close(self):
        self.file.close()
        self.sock.close()


class AuditTrail(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.sim_log = os.path.join(self.dir.name, "sim.log")
        self.sim = subprocess.Popen([SUPPLY_SIM, "--log", self.sim_log], stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.sim.wait, 5)
        self.addCleanup(self.sim.terminate)
        device = self.sim.stdout.readline().strip()
        self.sim.stdout.close()
        # Standard error is a pipe the journal's variable names, as under the service.
        read_end, write_end = os.pipe()
        written = os.fstat(write_end)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(ZELTRIK_COM2=device, XDG_CONFIG_HOME="/nonexistent/zeltrik-test",
                   JOURNAL_STREAM=f"{written.st_dev}:{written.st_ino}")
        self.audit = os.path.join(self.dir.name, "audit.jsonl")
        self.panel = subprocess.Popen([ZELTRIK, "--headless", "--scpi", "127.0.0.1:0", "--audit", self.audit],
                                      env=env, cwd=self.dir.name, stdout=subprocess.DEVNULL, stderr=write_end)
        os.close(write_end)
        self.errors = []
        self.reader = threading.Thread(target=self.read_errors, args=(read_end,), daemon=True)
        self.reader.start()

    def read_errors(self, fd):
        with os.fdopen(fd) as stream:
            for line in stream:
                self.errors.append(line.rstrip("\n"))

    def wait_for(self, pattern):
        deadline = time.monotonic() + DEADLINE_S
        while time.monotonic() < deadline:
            for line in list(self.errors):
                if match := re.search(pattern, line):
                    return match
            time.sleep(0.02)
        raise AssertionError(f"no line matching {pattern!r}; standard error: {self.errors}")

    def test_a_clients_changes_are_one_line_each_with_its_address(self):
        port = int(self.wait_for(r"^zeltrik: SCPI on 127\.0\.0\.1:(\d+)$").group(1))
        client = Client(port)
        origin = f"scpi {client.address()}"
        deadline = time.monotonic() + DEADLINE_S
        while client.query("OUTP?") != "1" and time.monotonic() < deadline:
            time.sleep(0.1)
        # The simulated supply starts with its output on: OFF and ON are two
        # keys, the second ON none.
        for line in ("VOLT 5", "OUTP OFF", "OUTP ON", "OUTP ON"):
            client.write(line)
        self.assertEqual(client.query("*OPC?"), "1")
        # A refusal is written when it is made, before what still waits for the line.
        self.assertEqual(client.query("VOLT 200;*OPC?"), "1")
        client.close()
        self.panel.terminate()
        self.assertEqual(self.panel.wait(5), 1)
        self.reader.join(5)

        with open(self.audit, encoding="utf-8") as file:
            lines = [json.loads(line) for line in file]
        self.assertEqual(
            [(line["origin"], line["text"], line["outcome"], line["reason"]) for line in lines],
            [(origin, "SV 05.00", "sent", None), (origin, "KO", "sent", None), (origin, "KO", "sent", None),
             (origin, "VOLT 200", "refused", "Data out of range")])
        for line in lines:
            self.assertRegex(line["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$")
        self.assertEqual(lines[0]["before"]["voltage_V"], 12.0, "the simulator's first voltage")
        self.assertEqual(lines[3]["before"]["voltage_V"], 5.0, "the supply's answer to them, read before the refusal")
        with open(self.sim_log, encoding="utf-8") as log:
            received = [entry.rstrip("\n").split(" ", 1)[1] for entry in log]
        self.assertEqual([line for line in received if len(line) > 1], ["SV 05.00", "KO", "KO"], "the poll's queries aside")
        journal = [json.loads(line[len("zeltrik: audit "):]) for line in self.errors if line.startswith("zeltrik: audit {")]
        self.assertEqual(journal, lines)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])

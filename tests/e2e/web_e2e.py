#!/usr/bin/python3
"""--web end to end: the built program without a window and the simulated
supply, read by Python's own HTTP client: /api/readings and /events follow the
supply through a SCPI change; event readers that come and go leave the
process's descriptors and memory flat; --metrics and --web share one port; a
bad --web value ends the run with status 2.

Usage: web_e2e.py ZELTRIK SUPPLY_SIM
"""
import http.client
import json
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from child_program import Program, free_port, supply_env  # noqa: E402

ZELTRIK, SUPPLY_SIM = (os.path.abspath(p) for p in sys.argv[1:3])
DEADLINE_S = 10.0
SANITIZED = os.environ.get("ZELTRIK_TEST_SANITIZED") == "1"


class EventReader:
    """One /events stream, its events as JSON in the order they came."""

    def __init__(self, port):
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=DEADLINE_S)
        self.connection.request("GET", "/events")
        self.response = self.connection.getresponse()

    def next(self):
        data = []
        while True:
            line = self.response.readline().decode("utf-8")
            if not line:
                raise AssertionError("the stream ended")
            line = line.rstrip("\n")
            if line.startswith("data: "):
                data.append(line[len("data: "):])
            elif line == "" and data:
                return json.loads("\n".join(data))

    def close(self, abrupt=False):
        if abrupt:  # a reset, as a killed browser tab's
            self.connection.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()


class Web(unittest.TestCase):
    def start(self, *arguments):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.sim = subprocess.Popen([SUPPLY_SIM], stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.sim.wait, 5)
        self.addCleanup(self.sim.terminate)
        device = self.sim.stdout.readline().strip()
        self.sim.stdout.close()
        env = supply_env(device)
        self.program = Program([ZELTRIK, "--headless", "--no-announce", *arguments], env, self.dir.name,
                               deadline_s=DEADLINE_S)
        self.panel = self.program.process
        self.addCleanup(self.panel.stderr.close)
        self.addCleanup(self.program.stop)
        self.errors = self.program.lines

    def wait_for(self, pattern):
        return self.program.wait_for_line(pattern)

    def get(self, port, path):
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=DEADLINE_S)
        connection.request("GET", path)
        response = connection.getresponse()
        body = response.read().decode("utf-8")
        connection.close()
        return response, body

    def readings(self, port, until):
        deadline = time.monotonic() + DEADLINE_S
        while time.monotonic() < deadline:
            response, body = self.get(port, "/api/readings")
            self.assertEqual(response.status, 200)
            self.assertEqual(response.getheader("Content-Type"), "application/json")
            readings = json.loads(body)
            if until(readings):
                return readings
            time.sleep(0.1)
        raise AssertionError(f"never so: {readings}")

    def test_readings_and_events_follow_the_supply(self):
        self.start("--scpi", "127.0.0.1:0", "--web", "127.0.0.1:0")
        web = int(self.wait_for(r"^zeltrik: web on 127\.0\.0\.1:(\d+)$").group(1))
        scpi = int(self.wait_for(r"^zeltrik: SCPI on 127\.0\.0\.1:(\d+)$").group(1))
        first = self.readings(web, lambda r: r["online"] and r["voltage"] is not None)
        self.assertEqual(first["voltage"], 12.0, "the simulator's first voltage")
        self.assertIs(first["output"], True)

        events = EventReader(web)
        self.addCleanup(events.close)
        self.assertEqual(events.response.status, 200)
        self.assertEqual(events.response.getheader("Content-Type"), "text/event-stream")
        # The current readings first, before any cycle has passed.
        self.assertEqual(events.next()["voltage"], 12.0)
        with socket.create_connection(("127.0.0.1", scpi), timeout=DEADLINE_S) as client:
            client.sendall(b"VOLT 5\n")
            times = []
            deadline = time.monotonic() + DEADLINE_S
            while time.monotonic() < deadline:
                event = events.next()
                times.append(event["time"])
                if event["voltage"] == 5.0:
                    break
            self.assertEqual(event["voltage"], 5.0)
        # One a cycle: each event is a cycle of its own.
        self.assertEqual(len(times), len(set(times)), times)
        self.assertEqual(times, sorted(times))
        self.assertEqual(self.readings(web, lambda r: r["voltage"] == 5.0)["voltage"], 5.0)

    def test_event_readers_that_come_and_go_leave_descriptors_and_memory_flat(self):
        self.start("--web", "127.0.0.1:0")
        web = int(self.wait_for(r"^zeltrik: web on 127\.0\.0\.1:(\d+)$").group(1))
        self.readings(web, lambda r: r["online"])

        def readers(count):
            for _ in range(count // 5):
                batch = [EventReader(web) for _ in range(5)]
                for reader in batch:
                    reader.next()
                for i, reader in enumerate(batch):
                    reader.close(abrupt=i % 2 == 1)

        def descriptors():
            return len(os.listdir(f"/proc/{self.panel.pid}/fd"))

        def settled(count):
            # Those that left are gone once the server has seen them go, within
            # its request limit at the latest.
            deadline = time.monotonic() + 6
            while descriptors() > count and time.monotonic() < deadline:
                time.sleep(0.1)
            return descriptors() <= count

        def resident():
            # Anonymous pages only: how much of the program's files the kernel
            # keeps mapped in is no allocation of the program's.
            with open(f"/proc/{self.panel.pid}/status", encoding="ascii") as status:
                return int(re.search(r"RssAnon:\s+(\d+) kB", status.read()).group(1))

        before = descriptors()
        # What readers allocate once (the allocator's own pools among it) comes
        # with the first hundred; a reader that leaks shows in each hundred after.
        readers(100)
        self.assertTrue(settled(before), f"{descriptors()} descriptors, {before} before")
        memory = [resident()]
        for _ in range(2):
            readers(100)
            self.assertTrue(settled(before), f"{descriptors()} descriptors, {before} before")
            memory.append(resident())
        if SANITIZED:
            # Freed memory waits in the sanitizer's quarantine; its leak check at
            # the end, which ends the run otherwise than with status 1, is the test.
            self.panel.terminate()
            self.assertEqual(self.panel.wait(DEADLINE_S), 1)
        else:
            self.assertLess(memory[-1] - memory[0], 512,
                            f"anonymous resident memory after each hundred readers: {memory} kB")

    def test_metrics_and_web_on_one_port_are_one_server(self):
        port = free_port()
        self.start("--metrics", f"127.0.0.1:{port}", "--web", f"127.0.0.1:{port}")
        self.wait_for(rf"^zeltrik: metrics on 127\.0\.0\.1:{port}$")
        self.wait_for(rf"^zeltrik: web on 127\.0\.0\.1:{port}$")
        self.readings(port, lambda r: r["online"])
        response, body = self.get(port, "/metrics")
        self.assertEqual(response.status, 200)
        self.assertIn("zeltrik_link_up", body)
        self.assertFalse([line for line in self.errors if "cannot" in line], self.errors)

    def test_a_bad_web_value_ends_the_run_with_status_2(self):
        for value, said in (("web", r'^zeltrik: --web "web": the port must be a number'),
                            ("::1:80", r'^zeltrik: --web "::1:80": an IPv6 address goes in brackets')):
            with self.subTest(value=value):
                run = subprocess.run([ZELTRIK, "--headless", "--web", value], capture_output=True, text=True,
                                     timeout=DEADLINE_S, env={**os.environ, "ZELTRIK_COM2": "/nonexistent"})
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertRegex(run.stderr, said)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])

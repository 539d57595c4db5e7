#!/usr/bin/python3
"""The web page in a real browser: headless Chromium, driven over its
DevTools pipe, opens the page of the built program run against the
simulated supply and reads what it shows, as a person would see it; and the
LXI identification as an HTTP client and an XML parser take it.

Usage: web_browser.py ZELTRIK SUPPLY_SIM CHROMIUM
"""
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
from xml.etree import ElementTree

import child_program  # noqa: E402
from child_program import Program, supply_env  # noqa: E402

ZELTRIK, SUPPLY_SIM = (os.path.abspath(p) for p in sys.argv[1:3])
CHROMIUM = sys.argv[3]
DEADLINE_S = 15.0
# What the page shows for a reading the supply has not sent.
NO_READING = "\u2014"
# What the gateway answers for a reading the supply has not sent yet.
STALE = "9.91E+37"


class Browser:
    """Chromium without a window, its DevTools protocol on two pipes: it reads
    commands on descriptor 3 and answers on 4, each message ended by a NUL."""

    def __init__(self, profile):
        commands_in, self._commands = os.pipe()
        self._answers, answers_out = os.pipe()

        def descriptors():
            # dup2 onto another number makes the copy inheritable.
            pair = os.dup(commands_in), os.dup(answers_out)
            os.dup2(pair[0], 3)
            os.dup2(pair[1], 4)

        self.process = subprocess.Popen(
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
             "--no-first-run", f"--user-data-dir={profile}", "about:blank"],
            preexec_fn=descriptors, close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(commands_in)
        os.close(answers_out)
        self._pending = b""
        self._id = 0
        self.session = None

    def call(self, method, **params):
        self._id += 1
        message = {"id": self._id, "method": method, "params": params}
        if self.session:
            message["sessionId"] = self.session
        os.write(self._commands, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self._pending:
                chunk = os.read(self._answers, 65536)
                if not chunk:
                    raise AssertionError(f"the browser ended while {method} waited")
                self._pending += chunk
            raw, self._pending = self._pending.split(b"\0", 1)
            answer = json.loads(raw)
            if answer.get("id") == self._id:
                if "error" in answer:
                    raise AssertionError(f"{method}: {answer['error']}")
                return answer["result"]

    def open(self, url, script=True):
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.call("Emulation.setScriptExecutionDisabled", value=not script)
        self.call("Page.enable")
        self.call("Page.navigate", url=url)
        self.value_when_loaded()

    def value_when_loaded(self):
        complete = eventually(lambda: self.value("document.readyState"), "complete")
        if complete != "complete":
            raise AssertionError(f"the page did not load: {complete}")

    def value(self, expression):
        return self.call("Runtime.evaluate", expression=expression, returnByValue=True)["result"].get("value")

    def text(self, selector):
        return self.value(f"(e => e ? e.textContent : null)(document.querySelector({json.dumps(selector)}))")

    def close(self):
        self.session = None
        try:
            self.call("Browser.close")
        except AssertionError:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._commands)
        os.close(self._answers)


def eventually(read, wanted):
    return child_program.eventually(read, wanted, DEADLINE_S)


class ScpiClient:
    """One connection to the gateway, held as long as the test needs it."""

    def __init__(self, port):
        self.connection = socket.create_connection(("127.0.0.1", port), timeout=DEADLINE_S)
        self.address = "%s:%d" % self.connection.getsockname()
        self.pending = b""

    def query(self, line):
        self.connection.sendall(line.encode() + b"\n")
        while b"\n" not in self.pending:
            chunk = self.connection.recv(4096)
            if not chunk:
                raise AssertionError(f"the gateway closed the connection after {line!r}")
            self.pending += chunk
        reply, self.pending = self.pending.split(b"\n", 1)
        return reply.decode()

    def close(self):
        self.connection.close()


class Page(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.sim = subprocess.Popen([SUPPLY_SIM], stdout=subprocess.PIPE, text=True, cwd=self.dir.name)
        self.addCleanup(self.stop_sim)
        device = self.sim.stdout.readline().strip()
        env = supply_env(device)
        self.program = Program([ZELTRIK, "--headless", "--scpi", "127.0.0.1:0", "--web", "127.0.0.1:0",
                                "--no-announce"], env, self.dir.name, deadline_s=DEADLINE_S)
        self.addCleanup(self.program.process.stderr.close)
        self.addCleanup(self.program.stop)
        self.scpi_port = int(self.program.wait_for_line(r"^zeltrik: SCPI on 127\.0\.0\.1:(\d+)$").group(1))
        self.web_port = int(self.program.wait_for_line(WEB_LINE).group(1))
        self.browser = Browser(os.path.join(self.dir.name, "profile"))
        self.addCleanup(self.browser.close)

    def stop_sim(self):
        if self.sim.poll() is None:
            self.sim.terminate()
            self.sim.wait(5)
        self.sim.stdout.close()

    def voltage(self):
        return self.browser.text('[data-reading="voltage"] .digits')

    def shown_volts(self):
        text = self.voltage()
        try:
            return float(text)
        except (TypeError, ValueError):
            return text

    def client(self):
        client = ScpiClient(self.scpi_port)
        self.addCleanup(client.close)
        return client

    def test_shows_the_voltage_the_supply_reports_then_its_change(self):
        inst = self.client()
        self.browser.open(f"http://127.0.0.1:{self.web_port}/")
        self.assertEqual(eventually(lambda: self.browser.text("#link"), "online"), "online")
        measured = float(eventually(lambda: inst.query("MEAS:VOLT?"), lambda reply: reply != STALE))
        self.assertEqual(eventually(self.shown_volts, measured), measured)
        self.assertEqual(inst.query("VOLT 7.5;*OPC?"), "1")
        self.assertEqual(eventually(lambda: inst.query("MEAS:VOLT?"), "7.50"), "7.50")
        self.assertEqual(eventually(self.voltage, "07.50"), "07.50")

    def test_tells_who_it_is_and_how_to_reach_it_without_script(self):
        inst = self.client()
        self.assertEqual(inst.query("SYST:LOCK:REQ?"), "1")
        self.browser.open(f"http://127.0.0.1:{self.web_port}/", script=False)
        self.assertEqual(self.browser.text("h1"), "TALVEN Remote Control Tester")
        self.assertEqual(self.browser.text(".access tr:first-child td"),
                         f"TCPIP::127.0.0.1::{self.scpi_port}::SOCKET")
        self.assertEqual(self.browser.text(".clients tr:nth-child(2) td:nth-child(2)"), inst.address)
        self.assertEqual(self.browser.text(".lock"), f"Lock: SOCKET {inst.address}")

    def test_serves_the_lxi_identification_as_lxi_tools_read_it(self):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.web_port}/lxi/identification",
                                    timeout=DEADLINE_S) as response:
            self.assertEqual(response.headers["Content-Type"], "text/xml")
            document = ElementTree.fromstring(response.read())
        lxi = "{http://www.lxistandard.org/InstrumentIdentification/1.0}"
        self.assertEqual(document.tag, lxi + "LXIDevice")
        self.assertEqual(document.findtext(lxi + "Manufacturer"), "TALVEN")
        self.assertEqual(document.findtext(lxi + "Model"), "Remote Control Tester")
        self.assertEqual([a.text for a in document.iter(lxi + "InstrumentAddressString")],
                         [f"TCPIP::127.0.0.1::{self.scpi_port}::SOCKET", f"http://127.0.0.1:{self.web_port}/"])

    def test_shows_offline_when_the_supply_stops_answering(self):
        self.browser.open(f"http://127.0.0.1:{self.web_port}/")
        self.assertEqual(eventually(lambda: self.browser.text("#link"), "online"), "online")
        self.assertNotEqual(self.voltage(), NO_READING)
        self.stop_sim()
        offline = "offline: the supply does not answer"
        self.assertEqual(eventually(lambda: self.browser.text("#link"), offline), offline)
        self.assertEqual(self.voltage(), NO_READING)
        self.assertEqual(self.browser.value('document.getElementById("online-lamp").className'), "lamp")

    def test_shows_stale_readings_as_stale_when_no_event_comes(self):
        self.browser.open(f"http://127.0.0.1:{self.web_port}/")
        self.assertEqual(eventually(lambda: self.browser.text("#link"), "online"), "online")
        # Stopped, the program keeps the stream open and sends nothing on it.
        self.program.process.send_signal(signal.SIGSTOP)
        try:
            stale = "stale: no reading for three display periods"
            self.assertEqual(eventually(lambda: self.browser.text("#link"), stale), stale)
            self.assertEqual(self.voltage(), NO_READING)
        finally:
            self.program.process.send_signal(signal.SIGCONT)
        self.assertEqual(eventually(lambda: self.browser.text("#link"), "online"), "online")
        self.assertNotEqual(self.voltage(), NO_READING)

    def test_shows_the_page_lost_when_the_program_ends(self):
        self.browser.open(f"http://127.0.0.1:{self.web_port}/")
        self.assertEqual(eventually(lambda: self.browser.text("#link"), "online"), "online")
        self.program.stop()
        lost = "offline: the page lost its connection to the program"
        self.assertEqual(eventually(lambda: self.browser.text("#link"), lost), lost)
        self.assertEqual(self.voltage(), NO_READING)
        # Through the wait for the next event and the browser's retries, it
        # keeps saying why, never "stale".
        until = time.monotonic() + 3.5 * self.browser.value("Number(document.body.dataset.period)") / 1000
        seen = set()
        while time.monotonic() < until:
            seen.add(self.browser.text("#link"))
            time.sleep(0.05)
        self.assertEqual(seen, {lost})


WEB_LINE = r"^zeltrik: web on 127\.0\.0\.1:(\d+)$"

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

#!/usr/bin/python3
"""The program's services found on the network by browsers this project did
not write (avahi-browse, python3-zeroconf, lxi-tools), through a private
avahi-daemon and D-Bus in network and mount namespaces of the test's own,
where loopback carries the multicast.

Usage: unshare -n -m discovery.py ZELTRIK SUPPLY_SIM
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import child_program  # noqa: E402
from child_program import Program, supply_env  # noqa: E402

try:
    from zeroconf import ServiceBrowser, Zeroconf
except ImportError as error:  # a missing browser fails the run, it never skips
    sys.exit(f"discovery: zeroconf is missing ({error}); ./test installs python3-zeroconf")

ZELTRIK, SUPPLY_SIM = (os.path.abspath(p) for p in sys.argv[1:3])
DEADLINE_S = 10.0
SCPI_LINE = r"^zeltrik: SCPI on 127\.0\.0\.1:(\d+)$"
ANNOUNCED = r'^zeltrik: announced on the network as "(.*)"$'
NAME = f"TALVEN Remote Control Tester on {socket.gethostname()} (COM2)"

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/>
  </policy>
</busconfig>
"""
AVAHI_CONFIG = """[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
[wide-area]
enable-wide-area=no
[publish]
publish-workstation=no
publish-hinfo=no
"""


def run(*arguments):
    subprocess.run(arguments, check=True)


def browse(service_type):
    """avahi-browse's resolved records of service_type: name -> (port, TXT)."""
    out = subprocess.run(["avahi-browse", "-rpt", service_type], capture_output=True, text=True, timeout=30).stdout
    found = {}
    for line in out.splitlines():
        fields = line.split(";")
        if fields[0] == "=":
            name = re.sub(r"\\(\d{3})", lambda m: chr(int(m.group(1))), fields[3])
            found[name] = (int(fields[8]), fields[9])
    return found


def eventually(read, wanted):
    return child_program.eventually(read, wanted, DEADLINE_S)


class Discovery(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        run("ip", "link", "set", "lo", "up")
        run("ip", "link", "set", "lo", "multicast", "on")
        # The daemons' sockets and pid files, private to this namespace.
        run("mount", "-t", "tmpfs", "tmpfs", "/run")
        os.makedirs("/run/dbus")
        cls.dir = tempfile.TemporaryDirectory()
        bus = os.path.join(cls.dir.name, "bus.conf")
        with open(bus, "w") as f:
            f.write(BUS_CONFIG)
        cls.avahi_config = os.path.join(cls.dir.name, "avahi.conf")
        with open(cls.avahi_config, "w") as f:
            f.write(AVAHI_CONFIG)
        cls.bus = subprocess.Popen(["dbus-daemon", "--config-file", bus, "--nofork", "--nopidfile"])
        eventually(lambda: os.path.exists("/run/dbus/system_bus_socket"), bool)
        cls.sim = subprocess.Popen([SUPPLY_SIM], stdout=subprocess.PIPE, text=True, cwd=cls.dir.name)
        cls.device = cls.sim.stdout.readline().strip()
        cls.version = subprocess.run([ZELTRIK, "--version"], capture_output=True, text=True).stdout.split()[1]
        cls.daemon = None

    @classmethod
    def tearDownClass(cls):
        cls.stop_daemon()
        cls.sim.terminate()
        cls.sim.wait(5)
        cls.sim.stdout.close()
        cls.bus.terminate()
        cls.bus.wait(5)
        cls.dir.cleanup()

    @classmethod
    def start_daemon(cls):
        cls.daemon = subprocess.Popen(["avahi-daemon", "--no-drop-root", "--no-chroot", "--no-rlimits", "-f",
                                       cls.avahi_config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Ready once it has its name on the bus.
        ready = ["dbus-send", "--system", "--print-reply", "--dest=org.freedesktop.Avahi", "/",
                 "org.freedesktop.Avahi.Server.GetVersionString"]
        eventually(lambda: subprocess.run(ready, capture_output=True).returncode == 0, bool)

    @classmethod
    def stop_daemon(cls):
        if cls.daemon:
            cls.daemon.terminate()
            cls.daemon.wait(5)
        cls.daemon = None

    def setUp(self):
        self.start_daemon()
        self.addCleanup(self.stop_daemon)

    def program(self, *more):
        panel = Program([ZELTRIK, "--headless", "--scpi", "0", *more], supply_env(self.device), self.dir.name)
        self.addCleanup(lambda: (panel.stop(), panel.process.stderr.close()))
        return panel, int(panel.wait_for_line(SCPI_LINE).group(1))

    def test_avahi_browse_zeroconf_and_lxi_tools_find_the_gateway_on_its_port(self):
        panel, port = self.program()
        self.assertEqual(panel.wait_for_line(ANNOUNCED).group(1), NAME)
        found = eventually(lambda: browse("_scpi-raw._tcp"), lambda f: NAME in f)
        self.assertEqual(found[NAME][0], port)
        for entry in ("txtvers=1", "Manufacturer=TALVEN", "Model=Remote Control Tester",
                      f"FirmwareVersion={self.version}"):
            self.assertIn(f'"{entry}"', found[NAME][1])

        zc = Zeroconf(interfaces=["127.0.0.1"])
        self.addCleanup(zc.close)
        info = zc.get_service_info("_scpi-raw._tcp.local.", f"{NAME}._scpi-raw._tcp.local.", timeout=5000)
        self.assertIsNotNone(info)
        self.assertEqual(info.port, port)
        self.assertEqual(info.properties[b"Manufacturer"], b"TALVEN")

        lxi = subprocess.run(["lxi", "discover", "-m"], capture_output=True, text=True, timeout=60).stdout
        self.assertIn(f'Found "{NAME}"', lxi)
        self.assertIn(f"scpi-raw service on port {port}", lxi)

    def test_a_vxi11_server_is_announced_on_the_portmappers_port(self):
        os.makedirs("/run/rpcbind", exist_ok=True)
        portmapper = subprocess.Popen(["rpcbind", "-w", "-f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (portmapper.terminate(), portmapper.wait(5)))
        eventually(lambda: subprocess.run(["rpcinfo", "-p", "127.0.0.1"], capture_output=True).returncode == 0, bool)
        panel, _ = self.program("--vxi11", "0")
        self.assertEqual(panel.wait_for_line(ANNOUNCED).group(1), NAME)
        found = eventually(lambda: browse("_vxi-11._tcp"), lambda f: NAME in f)
        self.assertEqual(found[NAME][0], 111)
        self.assertIn('"Manufacturer=TALVEN"', found[NAME][1])

    def test_the_web_is_announced_as_http_and_lxi_on_its_port(self):
        panel, _ = self.program("--web", "0")
        web = int(panel.wait_for_line(r"^zeltrik: web on 127\.0\.0\.1:(\d+)$").group(1))
        self.assertEqual(panel.wait_for_line(ANNOUNCED).group(1), NAME)
        for service, entries in (("_http._tcp", ("path=/",)),
                                 ("_lxi._tcp", ("path=/lxi/identification", "Manufacturer=TALVEN"))):
            with self.subTest(service=service):
                found = eventually(lambda: browse(service), lambda f: NAME in f)
                self.assertEqual(found[NAME][0], web)
                for entry in entries:
                    self.assertIn(f'"{entry}"', found[NAME][1])

    def test_a_name_taken_first_gives_the_alternative_name(self):
        taker = subprocess.Popen(["avahi-publish", "-s", NAME, "_scpi-raw._tcp", "9"], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True)
        self.addCleanup(lambda: (taker.terminate(), taker.wait(5), taker.stdout.close()))
        self.assertIn("Established", taker.stdout.readline())
        panel, port = self.program()
        other = f"{NAME} #2"
        self.assertEqual(panel.wait_for_line(ANNOUNCED).group(1), other)
        found = eventually(lambda: browse("_scpi-raw._tcp"), lambda f: other in f)
        self.assertEqual(found[other][0], port)
        self.assertEqual(found[NAME][0], 9)

    def test_a_daemon_that_restarts_gets_the_record_again(self):
        panel, port = self.program()
        panel.wait_for_line(ANNOUNCED)
        self.stop_daemon()
        panel.wait_for_line(r"the Avahi daemon went")
        self.start_daemon()
        eventually(lambda: [l for l in panel.lines if re.search(ANNOUNCED, l)], lambda a: len(a) == 2)
        self.assertEqual(eventually(lambda: browse("_scpi-raw._tcp"), lambda f: NAME in f).get(NAME, (0,))[0], port)

    def test_no_daemon_gives_one_line_the_gateway_serves_and_a_later_daemon_the_record(self):
        self.stop_daemon()
        panel, port = self.program()
        panel.wait_for_line(r"^zeltrik: not announced on the network: no Avahi daemon runs")
        with socket.create_connection(("127.0.0.1", port), timeout=DEADLINE_S) as client:
            client.sendall(b"*IDN?\n")
            self.assertTrue(client.makefile().readline().startswith("TALVEN,Remote Control Tester,"))
        self.start_daemon()
        panel.wait_for_line(ANNOUNCED)
        self.assertEqual(eventually(lambda: browse("_scpi-raw._tcp"), lambda f: NAME in f).get(NAME, (0,))[0], port)
        self.assertEqual(len([l for l in panel.lines if "not announced" in l]), 1, panel.lines)

    def test_no_announce_leaves_the_gateway_unannounced(self):
        quiet, quiet_port = self.program("--no-announce")
        announced, port = self.program()
        announced.wait_for_line(ANNOUNCED)
        ports = [p for p, _ in eventually(lambda: browse("_scpi-raw._tcp"), lambda f: NAME in f).values()]
        self.assertEqual(ports, [port])
        self.assertFalse([l for l in quiet.lines if "announced" in l], quiet.lines)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

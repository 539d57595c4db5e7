#!/usr/bin/python3
"""The panel on a real MQTT broker: Debian's mosquitto started on a free
loopback port with a password file (and once with TLS from a CA made here
with openssl), a subscriber in paho-mqtt, the built program without a window
against the simulated supply.

Usage: mqtt_broker_e2e.py MOSQUITTO OPENSSL ZELTRIK SUPPLY_SIM
"""
import getpass
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

try:
    import paho.mqtt.client as paho
except ImportError as error:  # a missing client fails the run, it never skips
    sys.exit(f"mqtt_broker_e2e: paho-mqtt is missing ({error}); ./test installs python3-paho-mqtt")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from child_program import Program, free_port  # noqa: E402

MOSQUITTO, OPENSSL, ZELTRIK, SUPPLY_SIM = (os.path.abspath(p) for p in sys.argv[1:5])
MOSQUITTO_PASSWD = os.path.join(os.path.dirname(MOSQUITTO), "..", "bin", "mosquitto_passwd")
if not os.path.exists(MOSQUITTO_PASSWD):
    MOSQUITTO_PASSWD = "/usr/bin/mosquitto_passwd"
DEADLINE_S = 15.0
USER, PASSWORD = "bench", "s3cret pass"

# What Home Assistant needs of each entity, on top of what every one carries.
SHARED = ("name", "unique_id", "device", "availability", "availability_mode")
REQUIRED = {
    "sensor": ("state_topic", "value_template", "device_class", "unit_of_measurement", "state_class"),
    "binary_sensor": ("state_topic", "value_template"),
    "switch": ("command_topic", "state_topic", "value_template", "payload_on", "payload_off"),
    "number": ("command_topic", "min", "max", "step", "unit_of_measurement"),
    "button": ("command_topic", "payload_press"),
}
ENTITIES = {
    ("sensor", "voltage"), ("sensor", "current"), ("sensor", "power"), ("sensor", "margin_plus"),
    ("sensor", "margin_minus"), ("binary_sensor", "overtemp"), ("binary_sensor", "fine"),
    ("binary_sensor", "locked"), ("switch", "output"), ("switch", "remote"), ("number", "output_voltage"),
    ("number", "voltage_limit"), ("number", "current_limit"), ("number", "power_limit"), ("button", "save"),
}
# Sensors without a device class: the margins are percentages of nothing Home Assistant names.
NO_DEVICE_CLASS = {"margin_plus", "margin_minus"}


def wait_until(condition, what):
    deadline = time.monotonic() + DEADLINE_S
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"not within {DEADLINE_S} s: {what}")


class Broker:
    """mosquitto on a free loopback port, logins from a password file only."""

    def __init__(self, directory, tls=None):
        self.dir = directory
        self.port = free_port()
        self.tls = tls
        passwords = os.path.join(directory, "passwords")
        subprocess.run([MOSQUITTO_PASSWD, "-b", "-c", passwords, USER, PASSWORD], check=True)
        self.conf = os.path.join(directory, f"mosquitto-{self.port}.conf")
        with open(self.conf, "w") as conf:
            # Run as root, mosquitto would switch to its own user, who cannot read the test's files.
            conf.write(f"user {getpass.getuser()}\nper_listener_settings false\nallow_anonymous false\n"
                       f"password_file {passwords}\npersistence false\nlog_dest stderr\nlog_type all\n"
                       f"listener {self.port} 127.0.0.1\n")
            if tls:
                conf.write(f"cafile {tls['ca']}\ncertfile {tls['cert']}\nkeyfile {tls['key']}\n")
        self.start()

    def start(self):
        self.server = Program([MOSQUITTO, "-c", self.conf], deadline_s=DEADLINE_S)
        self.server.wait_for_line(rf"Opening ipv4 listen socket on port {self.port}")

    def stop(self):
        self.server.stop()


class Subscriber:
    """A paho client that keeps every message it gets, with its retain flag,
    and the QoS each topic came at."""

    def __init__(self, broker, *filters, password=PASSWORD):
        self.messages = []
        self.qos = {}
        self.client = paho.Client(client_id=f"test-{time.monotonic_ns()}", clean_session=True)
        self.client.username_pw_set(USER, password)
        if broker.tls:
            self.client.tls_set(ca_certs=broker.tls["ca"])
        self.client.on_message = lambda c, u, m: self._keep(m)
        self.connected = threading.Event()
        self.client.on_connect = lambda c, u, f, rc: self.connected.set() if rc == 0 else None
        self.client.connect("localhost" if broker.tls else "127.0.0.1", broker.port)
        self.client.loop_start()
        assert self.connected.wait(DEADLINE_S), "the subscriber could not connect"
        for f in filters:
            self.client.subscribe(f, qos=1)
        # Once this comes back, every retained message of the filters is in.
        self.marker = f"test/marker/{time.monotonic_ns()}"
        self.client.subscribe(self.marker, qos=1)
        self.publish(self.marker, "marker")
        wait_until(lambda: any(t == self.marker for t, _, _ in self.messages), "the marker")

    def _keep(self, message):
        self.qos.setdefault(message.topic, set()).add(message.qos)
        self.messages.append((message.topic, message.payload.decode(), message.retain))

    def publish(self, topic, payload):
        self.client.publish(topic, payload, qos=1).wait_for_publish()

    def on(self, topic):
        return [(p, r) for t, p, r in list(self.messages) if t == topic]

    def last(self, topic):
        got = self.on(topic)
        return got[-1][0] if got else None

    def wait_json(self, topic, condition, what):
        def found():
            for payload, _ in reversed(self.on(topic)):
                value = json.loads(payload)
                if condition(value):
                    return value
            return None

        return wait_until(found, what)

    def close(self):
        self.client.loop_stop()
        self.client.disconnect()


def panel_env(device, password=PASSWORD):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(ZELTRIK_COM2=device, XDG_CONFIG_HOME="/nonexistent/zeltrik-test", ZELTRIK_MQTT_PASSWORD=password)
    return env


class Bench:
    """The simulated supply with its log, and panels on it."""

    def __init__(self, directory):
        self.dir = directory
        self.log = os.path.join(directory, "sim.log")
        self.sim = subprocess.Popen([SUPPLY_SIM, "--log", self.log], stdout=subprocess.PIPE, text=True, cwd=directory)
        self.device = self.sim.stdout.readline().strip()

    def panel(self, broker, pid, *extra, password=PASSWORD, scheme="mqtt", host="127.0.0.1"):
        return Program([ZELTRIK, "--headless", "--mqtt", f"{scheme}://{USER}@{host}:{broker.port}", "--mqtt-id", pid,
                        *extra], panel_env(self.device, password), self.dir, deadline_s=DEADLINE_S)

    def lines(self):
        with open(self.log) as log:
            return [line.split(" ", 1)[1].rstrip("\n") for line in log]

    def close(self):
        self.sim.terminate()
        self.sim.wait(5)
        self.sim.stdout.close()


class OnTheBroker(unittest.TestCase):
    """One panel on one broker, its discovery, state and commands."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.broker = Broker(cls.tmp.name)
        cls.bench = Bench(cls.tmp.name)
        cls.panel = cls.bench.panel(cls.broker, "bench1")
        cls.panel.wait_for_line(rf"^zeltrik: MQTT: connected to 127\.0\.0\.1:{cls.broker.port}$")
        cls.version = subprocess.run([ZELTRIK, "--version"], capture_output=True, text=True).stdout.split()[1]

    @classmethod
    def tearDownClass(cls):
        status = cls.panel.stop()
        cls.bench.close()
        cls.broker.stop()
        cls.tmp.cleanup()
        assert status == 1, f"the panel ended with {status}, not 1"

    def subscriber(self, *filters):
        sub = Subscriber(self.broker, *filters)
        self.addCleanup(sub.close)
        return sub

    def command(self, sub, obj, payload):
        """Publishes a command and waits for its result."""
        before = len(sub.on("zeltrik/bench1/result"))
        sub.publish(f"zeltrik/bench1/set/{obj}", payload)
        wait_until(lambda: len(sub.on("zeltrik/bench1/result")) > before, f"a result for {obj} {payload}")
        return json.loads(sub.on("zeltrik/bench1/result")[before][0])

    def test_every_discovery_config_is_retained_with_what_home_assistant_needs(self):
        sub = self.subscriber("homeassistant/+/zeltrik_bench1/+/config")
        found = {}
        for topic, payload, retained in sub.messages:
            if topic.startswith("homeassistant/"):
                self.assertTrue(retained, topic)
                _, component, node, obj, _ = topic.split("/")
                self.assertEqual(node, "zeltrik_bench1")
                found[(component, obj)] = json.loads(payload)
        self.assertEqual(set(found), ENTITIES)
        for (component, obj), config in found.items():
            with self.subTest(component=component, object=obj):
                for key in SHARED + REQUIRED[component]:
                    if key == "device_class" and obj in NO_DEVICE_CLASS:
                        continue
                    self.assertIn(key, config)
                self.assertEqual(config["device"]["manufacturer"], "TALVEN")
                self.assertEqual(config["device"]["sw_version"], self.version)
                self.assertEqual(config["device"]["identifiers"], ["zeltrik_bench1"])
                self.assertIn("model", config["device"])
                self.assertEqual(config["availability_mode"], "all")
                self.assertEqual([a["topic"] for a in config["availability"]],
                                 ["zeltrik/bench1/availability", "zeltrik/bench1/link"])
                if component == "sensor":
                    self.assertEqual(config["state_class"], "measurement")
        self.assertEqual(len({c["unique_id"] for c in found.values()}), len(found))

    def test_availability_and_link_are_retained_online_and_up(self):
        sub = self.subscriber("zeltrik/bench1/availability", "zeltrik/bench1/link")
        self.assertEqual(sub.on("zeltrik/bench1/availability"), [("online", True)])
        self.assertEqual(sub.on("zeltrik/bench1/link"), [("up", True)])

    def test_the_state_may_be_lost_while_all_else_is_confirmed(self):
        # Subscribed at QoS 1: each message comes at the QoS it was published with.
        sub = self.subscriber("homeassistant/+/zeltrik_bench1/+/config", "zeltrik/bench1/+")
        sub.wait_json("zeltrik/bench1/state", lambda s: s["online"], "a state from the supply")
        self.command(sub, "output", "maybe")
        expected = {f"zeltrik/bench1/{obj}": {qos} for obj, qos in
                    (("state", 0), ("availability", 1), ("link", 1), ("result", 1))}
        expected.update({f"homeassistant/{component}/zeltrik_bench1/{obj}/config": {1} for component, obj in ENTITIES})
        for topic, qos in expected.items():
            with self.subTest(topic=topic):
                self.assertEqual(sub.qos.get(topic), qos)

    def test_state_follows_the_simulator(self):
        sub = self.subscriber("zeltrik/bench1/state", "zeltrik/bench1/result")
        state = sub.wait_json("zeltrik/bench1/state", lambda s: s["online"], "a state from the supply")
        self.assertIsInstance(state["voltage"], float)
        self.assertIsInstance(state["output"], bool)
        self.assertRegex(state["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
        for limit in ("30", "20"):
            self.assertEqual(self.command(sub, "voltage_limit", limit)["result"], "accepted")
            sub.wait_json("zeltrik/bench1/state", lambda s: s["voltage_limit"] == float(limit),
                          f"the voltage limit {limit} reported")
        for switch, on in (("OFF", False), ("ON", True)):
            self.assertEqual(self.command(sub, "output", switch)["result"], "accepted")
            sub.wait_json("zeltrik/bench1/state", lambda s: s["output"] is on, f"the output {switch} reported")

    def test_a_number_sets_the_output_voltage_and_one_above_the_bounds_is_refused(self):
        sub = self.subscriber("zeltrik/bench1/result", "zeltrik/bench1/state")
        result = self.command(sub, "output_voltage", "7.5")
        self.assertEqual(result, {"command": "output_voltage", "payload": "7.5", "result": "accepted"})
        wait_until(lambda: "SV 07.50" in self.bench.lines(), "SV 07.50 on the line")
        sub.wait_json("zeltrik/bench1/state", lambda s: s["voltage"] == 7.5, "7.5 V measured")

        refused = self.command(sub, "output_voltage", "120")
        self.assertEqual(refused["result"], "refused")
        self.assertIn("out of range: 0 to 99.00 V", refused["reason"])
        # A later command on the line: the refused one would have gone before it.
        self.assertEqual(self.command(sub, "output_voltage", "8.25")["result"], "accepted")
        wait_until(lambda: "SV 08.25" in self.bench.lines(), "SV 08.25 on the line")
        self.assertFalse([line for line in self.bench.lines() if line.startswith("SV 99") or "120" in line])

    def test_a_payload_that_is_no_command_is_refused_with_why(self):
        sub = self.subscriber("zeltrik/bench1/result")
        for obj, payload, reason in (("output", "maybe", "neither ON nor OFF"), ("margin", "5", "no such command"),
                                     ("current_limit", "x" * 100, "longer than 64 bytes")):
            with self.subTest(object=obj):
                result = self.command(sub, obj, payload)
                self.assertEqual(result["result"], "refused")
                self.assertIn(reason, result["reason"])


class Lifecycle(unittest.TestCase):
    """Panels whose broker, login or life changes under them."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.bench = Bench(self.tmp.name)
        self.addCleanup(self.bench.close)

    def broker(self, tls=None):
        broker = Broker(self.tmp.name, tls)
        self.addCleanup(broker.stop)
        return broker

    def panel(self, broker, pid, *extra, **options):
        panel = self.bench.panel(broker, pid, *extra, **options)
        self.addCleanup(panel.stop)
        return panel

    def subscriber(self, broker, *filters):
        sub = Subscriber(broker, *filters)
        self.addCleanup(sub.close)
        return sub

    def published(self, broker, pid):
        """Once a state has come, what the panel publishes on connecting, which
        goes before it on the same connection, is on the broker: the line
        "connected" comes before any of it is sent."""
        sub = self.subscriber(broker, f"zeltrik/{pid}/state")
        wait_until(lambda: sub.on(f"zeltrik/{pid}/state"), f"a state from {pid}")

    def test_availability_goes_offline_when_the_panel_is_killed(self):
        broker = self.broker()
        panel = self.panel(broker, "killed")
        panel.wait_for_line(r"MQTT: connected")
        self.published(broker, "killed")
        sub = self.subscriber(broker, "zeltrik/killed/availability")
        self.assertEqual(sub.on("zeltrik/killed/availability"), [("online", True)])
        panel.process.send_signal(signal.SIGKILL)
        panel.process.wait(5)
        wait_until(lambda: sub.last("zeltrik/killed/availability") == "offline", "the will")
        later = self.subscriber(broker, "zeltrik/killed/availability")
        self.assertEqual(later.on("zeltrik/killed/availability"), [("offline", True)])

    def test_a_panel_that_ends_leaves_offline_behind(self):
        broker = self.broker()
        panel = self.panel(broker, "ended")
        panel.wait_for_line(r"MQTT: connected")
        self.assertEqual(panel.stop(), 1)
        later = self.subscriber(broker, "zeltrik/ended/availability")
        self.assertEqual(later.on("zeltrik/ended/availability"), [("offline", True)])

    def test_a_broker_restart_gets_everything_republished(self):
        broker = self.broker()
        panel = self.panel(broker, "restart")
        panel.wait_for_line(r"MQTT: connected")
        broker.stop()
        panel.wait_for_line(r"^zeltrik: MQTT: no connection to 127\.0\.0\.1:\d+ \(.*\); trying again, at most every 60 s$")
        # The broker keeps nothing: whatever is retained now was published anew.
        broker.start()
        panel.wait_for_line(r"MQTT: connected", times=2)
        self.published(broker, "restart")
        sub = self.subscriber(broker, "homeassistant/+/zeltrik_restart/+/config", "zeltrik/restart/+")
        configs = {t for t, _, r in sub.messages if t.startswith("homeassistant/") and r}
        self.assertEqual(len(configs), len(ENTITIES))
        self.assertEqual(sub.on("zeltrik/restart/availability"), [("online", True)])
        self.assertEqual(sub.on("zeltrik/restart/link"), [("up", True)])
        sub.wait_json("zeltrik/restart/state", lambda s: s["online"], "the state after the restart")

    def test_a_wrong_password_gives_one_line_and_the_panel_goes_on(self):
        broker = self.broker()
        panel = self.panel(broker, "wrong", password="not it")
        # Three refused logins on the broker: the first at once, the next after 1 s and 2 s.
        broker.server.wait_for_line(r"not authori[sz]ed", times=3)
        self.assertEqual(panel.count(r"^zeltrik: MQTT: 127\.0\.0\.1:\d+ refused the login as bench: "), 1, panel.lines)
        self.assertEqual(panel.count(r"MQTT"), 1, panel.lines)
        self.assertIsNone(panel.process.poll())
        polled = len(self.bench.lines())
        wait_until(lambda: len(self.bench.lines()) > polled + 10, "the poll going on")

    def test_tls_from_a_ca_made_here(self):
        tls = make_certificates(self.tmp.name)
        broker = self.broker(tls)
        panel = self.panel(broker, "tls", "--mqtt-ca", tls["ca"], scheme="mqtts", host="localhost")
        panel.wait_for_line(rf"^zeltrik: MQTT: connected to localhost:{broker.port}$")
        sub = self.subscriber(broker, "zeltrik/tls/state")
        sub.wait_json("zeltrik/tls/state", lambda s: s["online"], "the state over TLS")
        # The system's store does not know the CA: no connection, said once, tried again.
        stranger = self.panel(broker, "stranger", scheme="mqtts", host="localhost")
        stranger.wait_for_line(r"^zeltrik: MQTT: no connection to localhost:\d+ ")
        # A connection that had come first would have said so before its loss.
        self.assertEqual(stranger.count(r"MQTT: connected"), 0, stranger.lines)

    def test_forget_clears_the_retained_topics(self):
        broker = self.broker()
        panel = self.panel(broker, "gone")
        panel.wait_for_line(r"MQTT: connected")
        panel.stop()
        before = self.subscriber(broker, "homeassistant/+/zeltrik_gone/+/config", "zeltrik/gone/+")
        self.assertEqual(len([m for m in before.messages if m[2]]), len(ENTITIES) + 2)
        forget = subprocess.run([ZELTRIK, "--mqtt", f"mqtt://{USER}@127.0.0.1:{broker.port}", "--mqtt-id", "gone",
                                 "--mqtt-forget"], env=panel_env(self.bench.device), cwd=self.tmp.name,
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(forget.returncode, 0, forget.stderr)
        self.assertRegex(forget.stderr, r"^zeltrik: MQTT: forgot zeltrik/gone on 127\.0\.0\.1:\d+\n$")
        after = self.subscriber(broker, "homeassistant/+/zeltrik_gone/+/config", "zeltrik/gone/+")
        self.assertEqual([m for m in after.messages if m[2]], [])

    def test_forget_without_a_broker_says_why_and_fails(self):
        port = free_port()
        forget = subprocess.run([ZELTRIK, "--mqtt", f"mqtt://{USER}@127.0.0.1:{port}", "--mqtt-forget"],
                                env=panel_env(self.bench.device), cwd=self.tmp.name, capture_output=True, text=True,
                                timeout=30)
        self.assertEqual(forget.returncode, 1)
        self.assertRegex(forget.stderr, rf"^zeltrik: MQTT: cannot forget on 127\.0\.0\.1:{port}: ")


def make_certificates(directory):
    """A CA and a server certificate for localhost and 127.0.0.1 signed by it."""
    paths = {name: os.path.join(directory, f"{name}.pem") for name in ("ca", "ca-key", "cert", "key", "csr")}
    run = lambda *a: subprocess.run([OPENSSL, *a], check=True, capture_output=True)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=zeltrik test CA",
        "-keyout", paths["ca-key"], "-out", paths["ca"])
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", paths["key"], "-out", paths["csr"])
    ext = os.path.join(directory, "san.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    run("x509", "-req", "-in", paths["csr"], "-CA", paths["ca"], "-CAkey", paths["ca-key"], "-CAcreateserial",
        "-days", "2", "-extfile", ext, "-out", paths["cert"])
    return paths


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

#!/usr/bin/python3
"""The VXI-11 server driven by clients this project did not write (PyVISA over
pyvisa-py, its VXI-11 client itself, lxi-tools), against the simulated supply
and the built program without a window, registered with a real rpcbind. All of
it runs in a network and mount namespace of its own, so that the system's
portmapper is neither needed nor disturbed.

Usage: vxi11_e2e.py ZELTRIK SUPPLY_SIM
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

NAMESPACE_MARK = "ZELTRIK_VXI11_NAMESPACE"

if os.environ.get(NAMESPACE_MARK) != "1":
    unshare = ["unshare", "--net", "--mount"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
    os.execvpe(unshare[0], unshare + [sys.executable, *sys.argv], {**os.environ, NAMESPACE_MARK: "1"})

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scpi_pyvisa import DEADLINE_S, STALE, SUPPLY_SIM, ZELTRIK, Program, eventually  # noqa: E402
import pyvisa  # noqa: E402
from pyvisa_py.protocols import rpc, vxi11  # noqa: E402

CORE_PROGRAM = "395183"  # 0x0607AF
READY = r"^zeltrik: VXI-11 on 127\.0\.0\.1:(\d+) \(TCPIP::127\.0\.0\.1::INSTR\)$"
MISSING_PORTMAPPER = (
    "zeltrik: VXI-11: the portmapper did not take the VXI-11 server: is rpcbind running, "
    "and no other VXI-11 server registered?"
)
END, TERM_CHAR_SET = vxi11.OP_FLAG_END, vxi11.OP_FLAG_TERMCHAR_SET
REQUEST_COUNT, TERM_CHAR, ENDED = vxi11.RX_REQCNT, vxi11.RX_CHR, vxi11.RX_END


def for_tool(name):
    path = shutil.which(name) or shutil.which(name, path="/usr/sbin:/sbin")
    if not path:
        sys.exit(f"vxi11_e2e: {name} is missing; ./test installs rpcbind and lxi-tools")
    return path


RPCBIND, RPCINFO, LXI = for_tool("rpcbind"), for_tool("rpcinfo"), for_tool("lxi")


def registered():
    """The programs the portmapper knows, as rpcinfo lists them."""
    listing = subprocess.run([RPCINFO, "-p", "127.0.0.1"], capture_output=True, text=True, check=True).stdout
    return {line.split()[0] for line in listing.splitlines()[1:] if line.split()}


def start_portmapper():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    # rpcbind's socket and state live under /run: a tmpfs of this namespace's own.
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/run"], check=True)
    os.makedirs("/run/rpcbind", exist_ok=True)
    portmapper = subprocess.Popen([RPCBIND, "-f"])
    deadline = time.monotonic() + DEADLINE_S
    while subprocess.run([RPCINFO, "-p", "127.0.0.1"], capture_output=True).returncode != 0:
        if time.monotonic() > deadline or portmapper.poll() is not None:
            sys.exit("vxi11_e2e: rpcbind did not start")
        time.sleep(0.05)
    return portmapper


class Run:
    """The simulator and the program beside it in a directory of their own."""

    def __init__(self, arguments, namespace=()):
        self.dir = tempfile.TemporaryDirectory()
        self.sim = subprocess.Popen([SUPPLY_SIM], stdout=subprocess.PIPE, text=True, cwd=self.dir.name)
        device = self.sim.stdout.readline().strip()
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(ZELTRIK_COM2=device, XDG_CONFIG_HOME="/nonexistent/zeltrik-test")
        self.panel = Program([*namespace, ZELTRIK, "--headless", *arguments], env, self.dir.name)

    def close(self):
        if self.panel.process.poll() is None:
            self.panel.stop()
        self.sim.terminate()
        self.sim.wait(5)
        self.sim.stdout.close()
        self.panel.process.stderr.close()
        self.dir.cleanup()


def link(client):
    error, lid, abort_port, _ = client.create_link(0, False, 0, "inst0")
    assert error == 0, error
    return lid, abort_port


class Vxi11(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = Run(["--vxi11", "127.0.0.1:0", "--scpi", "127.0.0.1:0"])
        cls.core_port = int(cls.program.panel.wait_for_line(READY).group(1))
        cls.scpi_port = int(cls.program.panel.wait_for_line(r"^zeltrik: SCPI on 127\.0\.0\.1:(\d+)$").group(1))
        cls.rm = pyvisa.ResourceManager("@py")
        cls.version = subprocess.run([ZELTRIK, "--version"], capture_output=True, text=True).stdout.split()[1]

    @classmethod
    def tearDownClass(cls):
        cls.rm.close()
        cls.program.close()

    def session(self):
        inst = self.rm.open_resource("TCPIP::127.0.0.1::INSTR", read_termination="\n", write_termination="\n",
                                     timeout=int(DEADLINE_S * 1000))
        self.addCleanup(inst.close)
        # Every reading before the supply's first answer is stale.
        self.assertNotEqual(eventually(lambda: STALE if inst.query("MEAS:VOLT?") == STALE else "", ""), STALE)
        inst.write("*CLS")
        return inst

    def core(self):
        client = vxi11.CoreClient("127.0.0.1")
        self.addCleanup(client.close)
        return client

    def test_identifies_itself_and_reads_a_setting_back(self):
        inst = self.session()
        self.assertEqual(inst.query("*IDN?"), f"TALVEN,Remote Control Tester,0,{self.version}")
        for volts, shown in (("7.5", "7.50"), ("12", "12.00")):
            inst.write(f"VOLT {volts}")
            self.assertEqual(inst.query("*OPC?"), "1")
            self.assertEqual(inst.query("VOLT?"), shown)
        self.assertEqual(inst.query("SYST:ERR?"), '0,"No error"')

    def test_the_status_byte_tells_of_errors_and_waiting_replies(self):
        inst = self.session()
        for line, byte in (("*OPC?", 0x10), ("NOSUCH", 0x04), ("*CLS", 0x00)):
            inst.write(line)
            self.assertEqual(eventually(inst.read_stb, byte), byte, line)
            if byte & 0x10:
                self.assertEqual(inst.read(), "1")

    def test_a_clear_drops_the_unread_reply(self):
        inst = self.session()
        inst.write("*IDN?")
        self.assertEqual(eventually(inst.read_stb, 0x10), 0x10)
        inst.clear()
        self.assertEqual(inst.read_stb(), 0)
        self.assertEqual(inst.query("VOLT:LIM?;*OPC?").split(";")[1], "1")

    def test_a_lock_refuses_the_other_sessions_settings_and_answers_its_queries(self):
        holder, other = self.session(), self.session()
        holder.write("VOLT 3")
        self.assertEqual(holder.query("*OPC?"), "1")
        holder.lock_excl()
        with self.assertRaises(pyvisa.VisaIOError):
            other.write("VOLT 9")
        self.assertEqual(other.query("VOLT?"), "3.00")
        # What the client's VXI-11 layer was told.
        client = self.core()
        lid, _ = link(client)
        self.assertEqual(client.device_write(lid, 1000, 0, END, b"VOLT 9\n")[0], vxi11.ErrorCodes.device_locked_by_another_link)
        self.assertEqual(client.device_unlock(lid), vxi11.ErrorCodes.no_lock_held_by_this_link)
        holder.unlock()
        other.write("VOLT 9")
        self.assertEqual(other.query("*OPC?"), "1")
        self.assertEqual(holder.query("VOLT?"), "9.00")

    def test_the_lock_goes_with_its_link(self):
        for ending in ("destroy_link", "close"):
            first, second = vxi11.CoreClient("127.0.0.1"), self.core()
            first_lid, _ = link(first)
            second_lid, _ = link(second)
            self.assertEqual(first.device_lock(first_lid, 0, 0), 0)
            self.assertEqual(second.device_lock(second_lid, 0, 0), vxi11.ErrorCodes.device_locked_by_another_link)
            if ending == "destroy_link":
                self.assertEqual(first.destroy_link(first_lid), 0)
            first.close()
            # Waits for the lock: the server may see the connection end a little later.
            self.assertEqual(second.device_lock(second_lid, vxi11.OP_FLAG_WAIT_BLOCK, 3000), 0, ending)
            self.assertEqual(second.device_unlock(second_lid), 0, ending)

    def test_one_lock_for_both_protocols(self):
        client = self.core()
        lid, _ = link(client)
        socket_client = self.scpi_client()

        def ask(line):
            socket_client.write(line.encode() + b"\n")
            return socket_client.readline().decode().rstrip("\n")

        self.assertEqual(client.device_lock(lid, 0, 0), 0)
        self.assertEqual(ask("SYST:LOCK:OWN?"), "VXI11 127.0.0.1")
        self.assertEqual(ask("SYST:LOCK:REQ?"), "0")
        self.assertEqual(ask("VOLT 4;:SYST:ERR?"), '-221,"Settings conflict; locked by VXI11 127.0.0.1"')
        self.assertEqual(client.device_unlock(lid), 0)
        self.assertEqual(ask("SYST:LOCK:REQ?"), "1")
        codes = vxi11.ErrorCodes
        for message, error in ((b"VOLT 4\n", codes.device_locked_by_another_link), (b"VOLT?\n", 0)):
            self.assertEqual(client.device_write(lid, 1000, 0, END, message)[0], error, message)
        self.assertEqual(client.device_read(lid, 100, 5000, 0, 0, 0)[0], 0)
        self.assertEqual(client.device_lock(lid, 0, 0), codes.device_locked_by_another_link)
        ask("SYST:LOCK:REL;*OPC?")
        self.assertEqual(client.device_lock(lid, vxi11.OP_FLAG_WAIT_BLOCK, 3000), 0)
        self.assertEqual(client.device_unlock(lid), 0)

    def test_calls_the_server_refuses(self):
        client = self.core()
        lid, _ = link(client)
        other, _ = link(self.core())
        codes = vxi11.ErrorCodes
        for name, call, error in (
            ("another device", lambda: client.create_link(0, False, 0, "inst1")[0], codes.device_not_accessible),
            ("a trigger", lambda: client.device_trigger(lid, 0, 0, 1000), codes.operation_not_supported),
            ("a read with nothing to read", lambda: client.device_read(lid, 100, 200, 0, 0, 0)[0], codes.io_timeout),
            ("another connection's link", lambda: client.device_write(other, 1000, 0, END, b"*IDN?\n")[0],
             codes.invalid_link_identifier),
            ("a link that is no more", lambda: client.device_clear(lid + 1000, 0, 0, 1000),
             codes.invalid_link_identifier),
        ):
            self.assertEqual(call(), error, name)

    def rpc(self, program, version, port=None):
        client = rpc.RawTCPClient("127.0.0.1", program, version, port or self.core_port)
        self.addCleanup(client.close)
        client.packer, client.unpacker = vxi11.Vxi11Packer(), vxi11.Vxi11Unpacker("")
        return client

    def test_calls_outside_the_interface_are_refused_as_rpc_says(self):
        core, version = vxi11.DEVICE_CORE_PROG, vxi11.DEVICE_CORE_VERS
        for name, program, vers, procedure, refusal in (
            ("another program", vxi11.DEVICE_INTR_PROG, 1, 0, "program_unavailable"),
            ("another version", core, version + 1, 0, "program_mismatch"),
            ("no such procedure", core, version, 99, "procedure_unavailable"),
            ("arguments missing", core, version, vxi11.DEVICE_LOCK, "RPCGarbageArgs"),
        ):
            with self.assertRaises(rpc.RPCError, msg=name) as raised:
                self.rpc(program, vers).make_call(procedure, None, None, None)
            self.assertIn(refusal, f"{type(raised.exception).__name__} {raised.exception}", name)
        # The null procedure answers, as rpcinfo's ping wants.
        self.assertIsNone(self.rpc(core, version).make_call(0, None, None, None))

    def test_connections_beyond_the_bound_are_closed(self):
        for opened in range(1, 40):
            try:
                self.rpc(vxi11.DEVICE_CORE_PROG, vxi11.DEVICE_CORE_VERS).make_call(0, None, None, None)
            except (rpc.RPCError, EOFError, OSError):
                break
        self.assertLessEqual(opened, 33)
        self.doCleanups()

        def link_made():
            try:
                return self.core().create_link(0, False, 0, "inst0")[0]
            except (rpc.RPCError, EOFError, OSError):
                return None

        # Once they have gone, a link is made again.
        self.assertEqual(eventually(link_made, 0), 0)

    def test_a_read_and_its_end_come_in_parts_of_the_size_asked(self):
        client = self.core()
        lid, _ = link(client)
        identity = f"TALVEN,Remote Control Tester,0,{self.version}\n".encode()
        for size, flags, term, parts in (
            (len(identity), 0, 0, [(identity, ENDED | REQUEST_COUNT)]),
            (10, 0, 0, [(identity[:10], REQUEST_COUNT), (identity[10:20], REQUEST_COUNT)]),
            (100, TERM_CHAR_SET, ord(","), [(b"TALVEN,", TERM_CHAR), (b"Remote Control Tester,", TERM_CHAR)]),
            (100, TERM_CHAR_SET, ord("\n"), [(identity, TERM_CHAR | ENDED)]),
        ):
            self.assertEqual(client.device_write(lid, 1000, 0, END, b"*IDN?\n"), (0, 6))
            for data, reason in parts:
                self.assertEqual(client.device_read(lid, size, 5000, 0, flags, term), (0, reason, data))
            self.assertEqual(client.device_clear(lid, 0, 0, 1000), 0)

    def test_a_waiting_read_holds_up_no_other_link_and_ends_on_abort(self):
        waiting = self.core()
        lid, abort_port = link(waiting)
        ended = []
        reader = threading.Thread(
            target=lambda: ended.append(waiting.device_read(lid, 100, int(DEADLINE_S * 1000) * 3, 0, 0, 0)[0]))
        reader.start()
        other = self.core()
        other_lid, _ = link(other)
        self.assertEqual(other.device_write(other_lid, 1000, 0, END, b"*IDN?\n")[0], 0)
        self.assertTrue(other.device_read(other_lid, 100, 5000, 0, 0, 0)[2].startswith(b"TALVEN,"))
        self.assertTrue(reader.is_alive())
        abort = self.rpc(vxi11.DEVICE_ASYNC_PROG, vxi11.DEVICE_ASYNC_VERS, abort_port)
        self.assertEqual(abort.make_call(vxi11.DEVICE_ABORT, lid, abort.packer.pack_device_link,
                                         abort.unpacker.unpack_device_error), 0)
        reader.join(DEADLINE_S)
        self.assertEqual(ended, [vxi11.ErrorCodes.abort])

    def scpi_client(self):
        client = socket.create_connection(("127.0.0.1", self.scpi_port), timeout=DEADLINE_S)
        self.addCleanup(client.close)
        return client.makefile("rwb", buffering=0)

    def test_links_count_with_the_scpi_clients(self):
        for _ in range(4):
            stream = self.scpi_client()
            # Answered: the gateway counts it.
            stream.write(b"*OPC?\n")
            self.assertEqual(stream.readline(), b"1\n")
        for _ in range(4):
            link(self.core())
        self.assertEqual(self.core().create_link(0, False, 0, "inst0")[0], vxi11.ErrorCodes.out_of_resources)
        self.assertEqual(self.scpi_client().readline(), b'-310,"System error; 8 clients are connected"\n')

    def test_lxi_asks_over_vxi11(self):
        reply = subprocess.run([LXI, "scpi", "-a", "127.0.0.1", "*IDN?"], capture_output=True, text=True,
                               timeout=DEADLINE_S)
        self.assertEqual(reply.returncode, 0, reply.stderr)
        self.assertEqual(reply.stdout.strip(), f"TALVEN,Remote Control Tester,0,{self.version}")


class Registration(unittest.TestCase):
    def test_the_entry_goes_at_every_ending_signal(self):
        for ending in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            run = Run(["--vxi11", "0"])
            self.addCleanup(run.close)
            run.panel.wait_for_line(READY)
            self.assertIn(CORE_PROGRAM, registered())
            client = vxi11.CoreClient("127.0.0.1")
            link(client)
            run.panel.process.send_signal(ending)
            self.assertEqual(run.panel.process.wait(DEADLINE_S), 1, ending)
            client.close()
            self.assertNotIn(CORE_PROGRAM, registered(), ending)

    def test_without_a_portmapper(self):
        # A namespace within this one, where no rpcbind runs.
        alone = ["unshare", "--net", "--mount", "sh", "-c", 'mount -t tmpfs tmpfs /run && exec "$@"', "sh"]
        for name, arguments, status in (
            ("alone", ["--vxi11", "0"], 2),
            ("beside SCPI", ["--vxi11", "0", "--scpi", "0"], None),
        ):
            run = Run(arguments, alone)
            self.addCleanup(run.close)
            run.panel.wait_for_line("^" + re.escape(MISSING_PORTMAPPER) + "$")
            if status is None:
                run.panel.wait_for_line(r"^zeltrik: SCPI on ")
                self.assertIsNone(run.panel.process.poll(), name)
            else:
                self.assertEqual(run.panel.process.wait(DEADLINE_S), status, name)
            self.assertEqual([line for line in run.panel.lines if "VXI-11" in line], [MISSING_PORTMAPPER], name)


if __name__ == "__main__":
    portmapper = start_portmapper()
    try:
        result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    finally:
        portmapper.terminate()
        portmapper.wait(5)
    sys.exit(0 if result.wasSuccessful() else 1)

#!/usr/bin/python3
"""The SCPI gateway driven by PyVISA over pyvisa-py and by PyMeasure on top of
it, clients this project did not write, against the simulated supply and the
built program (without a window, and with one on the offscreen platform for a
test sequence).

Usage: scpi_pyvisa.py ZELTRIK SUPPLY_SIM
"""
import os
import subprocess
import sys
import tempfile
import unittest

try:
    import pyvisa
except ImportError as error:  # a missing client fails the run, it never skips
    sys.exit(f"scpi_pyvisa: PyVISA is missing ({error}); ./test installs python3-pyvisa and python3-pyvisa-py")
try:
    from pymeasure.adapters import VISAAdapter
    from pymeasure.instruments import Instrument
except ImportError as error:
    sys.exit(f"scpi_pyvisa: PyMeasure is missing ({error}); ./test installs python3-pymeasure")

import child_program  # noqa: E402
from child_program import Program, supply_env  # noqa: E402

ZELTRIK, SUPPLY_SIM = (os.path.abspath(p) for p in sys.argv[1:3])
STALE = "9.91E+37"
DEADLINE_S = 10.0


def eventually(read, wanted):
    return child_program.eventually(read, wanted, DEADLINE_S)


def open_client(rm, resource):
    return rm.open_resource(resource, read_termination="\n", write_termination="\n", timeout=int(DEADLINE_S * 1000))


class Gateway(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.sim = subprocess.Popen([SUPPLY_SIM], stdout=subprocess.PIPE, text=True, cwd=cls.dir.name)
        device = cls.sim.stdout.readline().strip()
        cls.panel = Program([ZELTRIK, "--headless", "--scpi", "127.0.0.1:0"], supply_env(device), cls.dir.name)
        port = cls.panel.wait_for_line(r"^zeltrik: SCPI on 127\.0\.0\.1:(\d+)$").group(1)
        cls.resource = f"TCPIP::127.0.0.1::{port}::SOCKET"
        cls.rm = pyvisa.ResourceManager("@py")
        cls.version = subprocess.run([ZELTRIK, "--version"], capture_output=True, text=True).stdout.split()[1]

    @classmethod
    def tearDownClass(cls):
        cls.rm.close()
        status = cls.panel.stop()
        cls.sim.terminate()
        cls.sim.wait(5)
        cls.sim.stdout.close()
        cls.panel.process.stderr.close()
        cls.dir.cleanup()
        assert status == 1, f"the panel ended with {status}, not 1"

    def client(self):
        inst = open_client(self.rm, self.resource)
        self.addCleanup(inst.close)
        # Every query before the first reading is stale; the supply answers within a cycle.
        self.assertNotEqual(eventually(lambda: STALE if inst.query("MEAS:VOLT?") == STALE else "", ""), STALE)
        inst.write("*CLS")
        return inst

    def errors(self, inst):
        found = []
        while (entry := inst.query("SYST:ERR?")) != '0,"No error"':
            found.append(entry)
            self.assertLess(len(found), 17, found)
        return found

    def test_identifies_itself_with_the_program_version(self):
        inst = self.client()
        self.assertEqual(inst.query("*IDN?"), f"TALVEN,Remote Control Tester,0,{self.version}")
        self.assertEqual(inst.query("SYST:VERS?"), "1999.0")

    def test_a_voltage_set_is_measured_once_the_supply_reports_it(self):
        inst = self.client()
        for volts, shown in (("7.5", "7.50"), ("1.2E1", "12.00")):
            inst.write(f"SOURce:VOLTage:LEVel:IMMediate:AMPLitude {volts}")
            self.assertEqual(inst.query("*OPC?"), "1")
            self.assertEqual(eventually(lambda: inst.query("MEAS:VOLT?"), shown), shown)
            self.assertEqual(inst.query("volt?"), shown)
        self.assertEqual(self.errors(inst), [])

    def test_the_output_goes_off_and_on(self):
        inst = self.client()
        for state, reported in (("OFF", "0"), ("ON", "1"), ("0", "0"), ("1", "1")):
            inst.write(f"OUTP {state}")
            self.assertEqual(eventually(lambda: inst.query("OUTPut:STATe?"), reported), reported)
        self.assertEqual(self.errors(inst), [])

    def test_output_on_twice_leaves_the_output_on(self):
        inst = self.client()
        inst.write("OUTP OFF")
        self.assertEqual(inst.query("*OPC?"), "1")
        self.assertEqual(inst.query("OUTP?"), "0")
        for _ in range(2):
            inst.write("OUTP ON")
        self.assertEqual(inst.query("*OPC?"), "1")
        self.assertEqual(inst.query("OUTP?"), "1")
        # A cycle more: a second key would have shown by now.
        self.assertEqual(inst.query("*CLS;VOLT 4;*OPC?"), "1")
        self.assertEqual(inst.query("OUTP?"), "1")
        self.assertEqual(self.errors(inst), [])

    def test_a_voltage_set_is_measured_right_after_operation_complete(self):
        inst = self.client()
        # Limits well above what 3 V drives through the simulator's 25 ohm load.
        inst.write("VOLT:LIM 30;:CURR 1.5;:POW 150;:OUTP ON")
        self.assertEqual(inst.query("*OPC?"), "1")
        for volts, shown in (("3", "3.00"), ("4.5", "4.50"), ("3", "3.00")):
            self.assertEqual(inst.query(f"VOLT {volts};*OPC?"), "1")
            self.assertEqual(inst.query("MEAS:VOLT?"), shown, volts)
            self.assertEqual(inst.query("VOLT?"), shown, volts)
        self.assertEqual(inst.query("VOLT 5.5;*WAI;MEAS:VOLT?"), "5.50")
        self.assertEqual(self.errors(inst), [])

    def test_limits_are_set_and_reported(self):
        inst = self.client()
        for command, query, reported in (
            ("VOLT:LIM 30.4", "VOLT:LIM?", "30"),
            ("CURR 1.5", "CURR?", "1.50"),
            ("POW 150", "POWER?", "150"),
        ):
            inst.write(command)
            self.assertEqual(eventually(lambda: inst.query(query), reported), reported, command)
        self.assertEqual(self.errors(inst), [])

    def test_errors_queue_with_their_standard_texts(self):
        inst = self.client()
        for line, error in (
            ("VOLT 200", '-222,"Data out of range"'),
            ("CURR 10.01", '-222,"Data out of range"'),
            ("VOLTA 3", '-113,"Undefined header"'),
            ("VOLT", '-109,"Missing parameter"'),
            ("*CLS 1", '-108,"Parameter not allowed"'),
            ("OUTP MAYBE", '-102,"Syntax error"'),
            ("X" * 1100, '-363,"Input buffer overrun"'),
        ):
            inst.write(line)
            self.assertEqual(inst.query("*OPC?"), "1")
            self.assertEqual(self.errors(inst), [error], line)
        self.assertEqual(inst.query("SYST:ERR?"), '0,"No error"')

    def test_a_setting_conflicts_while_the_supply_is_in_local_operation(self):
        inst = self.client()
        inst.write("SYST:LOC")
        conflict = ['-221,"Settings conflict"']

        def setting_errors():
            inst.write("CURR 1.5")
            return self.errors(inst)

        self.assertEqual(eventually(setting_errors, conflict), conflict)
        inst.write("SYST:REM")
        self.assertEqual(eventually(setting_errors, []), [])

    def test_two_clients_at_once_see_each_other_and_keep_their_own_errors(self):
        first, second = self.client(), self.client()
        first.write("VOLT 5")
        second.write("NOSUCH")
        self.assertEqual(eventually(lambda: second.query("MEAS:VOLT?"), "5.00"), "5.00")
        self.assertEqual(self.errors(first), [])
        self.assertEqual(self.errors(second), ['-113,"Undefined header"'])
        self.assertEqual(first.query("*IDN?;:MEAS:VOLT?").split(";")[1], "5.00")

    def test_the_status_byte_sums_up_errors_and_enabled_events(self):
        inst = self.client()
        self.assertEqual(inst.query("*ESR?"), "0")
        self.assertEqual(inst.query("*STB?"), "0")
        self.assertEqual(inst.query("*TST?"), "0")
        inst.write("VOLTA 3")
        self.assertEqual(inst.query("*STB?"), "4")
        self.assertEqual(inst.query("SYST:ERR:COUN?"), "1")
        inst.write("*ESE 32;*SRE 32")
        self.assertEqual(inst.query("*STB?"), "100")
        self.assertEqual(inst.query("*ESR?"), "32")
        self.assertEqual(inst.query("*STB?"), "4")
        self.assertEqual(inst.query("SYST:ERR:ALL?"), '-113,"Undefined header"')
        self.assertEqual(inst.query("*STB?"), "0")
        inst.write("VOLT 3;*OPC")
        self.assertEqual(eventually(lambda: inst.query("*ESR?"), "1"), "1")

    def test_the_output_switched_on_latches_in_the_operation_status(self):
        inst = self.client()
        self.assertEqual(inst.query("SYST:REM;:OUTP OFF;*OPC?"), "1")
        self.assertEqual(int(inst.query("STAT:OPER:COND?")) & 768, 512)
        inst.query("STAT:OPER?")
        inst.write("STAT:OPER:ENAB 256;*SRE 128")
        self.assertEqual(inst.query("OUTP ON;*OPC?"), "1")
        self.assertEqual(int(inst.query("STAT:OPER:COND?")) & 768, 768)
        self.assertEqual(inst.query("*STB?"), "192")
        self.assertEqual(int(inst.query("STAT:OPER?")) & 256, 256)
        self.assertEqual(inst.query("*STB?"), "0")
        self.assertEqual(inst.query("STAT:QUES:COND?"), "0")
        self.assertEqual(self.errors(inst), [])

    def test_units_bounds_optional_nodes_and_apply(self):
        inst = self.client()
        self.assertEqual(inst.query("VOLT 4500 mV;*OPC?"), "1")
        self.assertEqual(inst.query("VOLT?"), "4.50")
        self.assertEqual(inst.query("VOLT? MAX;:CURR? MAX"), "99.00;10.00")
        inst.write("SOURce:CURRent:LEVel:IMMediate:AMPLitude 1500mA")
        self.assertEqual(eventually(lambda: inst.query("SOUR:CURR:LEV:IMM:AMPL?"), "1.50"), "1.50")
        self.assertEqual(inst.query("APPL 6 V,1.2;*OPC?"), "1")
        self.assertEqual(inst.query("APPL?"), '"6.00,1.20"')
        inst.write("VOLT 5 A")
        self.assertEqual(self.errors(inst), ['-131,"Invalid suffix"'])

    def test_pymeasure_drives_it_as_an_instrument(self):
        # Debian's PyMeasure 0.9 puts its own status and complete on the
        # instance, where a property does not bind: here on the class, as
        # later versions have them.
        class Supply(Instrument):
            voltage = Instrument.control("VOLT?", "VOLT %g V", "the output voltage set")
            status = Instrument.measurement("*STB?", "the status byte")
            complete = Instrument.measurement("*OPC?", "1 once the commands before it are done")

        adapter = VISAAdapter(self.resource, visa_library="@py", read_termination="\n", write_termination="\n",
                              timeout=int(DEADLINE_S * 1000))
        self.addCleanup(adapter.connection.close)
        supply = Supply(adapter, "zeltrik", includeSCPI=False)
        self.assertEqual(supply.ask("*IDN?").strip(), f"TALVEN,Remote Control Tester,0,{self.version}")
        supply.clear()
        supply.voltage = 6.5
        self.assertEqual(supply.complete, 1)
        self.assertEqual(supply.voltage, 6.5)
        self.assertEqual(supply.status, 0)

    def test_one_client_holds_the_lock_until_it_disconnects(self):
        holder, other = self.client(), self.client()
        self.assertEqual(holder.query("SYST:LOCK:REQ?"), "1")
        self.assertEqual(other.query("SYST:LOCK:REQ?"), "0")
        owner = other.query("SYST:LOCK:OWN?")
        self.assertRegex(owner, r"^SOCKET 127\.0\.0\.1:\d+$")
        holder.write("VOLT 4")
        self.assertEqual(holder.query("*OPC?"), "1")
        other.write("VOLT 6")
        self.assertEqual(self.errors(other), [f'-221,"Settings conflict; locked by {owner}"'])
        self.assertEqual(other.query("VOLT?;:MEAS:VOLT?"), "4.00;4.00")
        holder.close()
        self.assertEqual(eventually(lambda: other.query("SYST:LOCK:OWN?"), "NONE"), "NONE")
        other.write("VOLT 6")
        self.assertEqual(eventually(lambda: other.query("MEAS:VOLT?"), "6.00"), "6.00")
        self.assertEqual(self.errors(other), [])


class SequenceStatus(unittest.TestCase):
    """The panel's window on the offscreen platform, a test sequence running in it."""

    def test_a_running_sequence_shows_in_the_operation_status(self):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        steps = os.path.join(work.name, "steps.csv")
        with open(steps, "w") as file:
            file.write("voltage_V,current_A,dwell_s\n5,1,2\n")
        sim = subprocess.Popen([SUPPLY_SIM], stdout=subprocess.PIPE, text=True, cwd=work.name)
        self.addCleanup(lambda: (sim.terminate(), sim.wait(5), sim.stdout.close()))
        device = sim.stdout.readline().strip()
        env = supply_env(device, QT_QPA_PLATFORM="offscreen")
        panel = Program([ZELTRIK, "--scpi", "127.0.0.1:0", "--sequence", steps], env, work.name)
        self.addCleanup(lambda: (panel.stop(), panel.process.stderr.close()))
        port = panel.wait_for_line(r"^zeltrik: SCPI on 127\.0\.0\.1:(\d+)$").group(1)
        rm = pyvisa.ResourceManager("@py")
        self.addCleanup(rm.close)
        inst = open_client(rm, f"TCPIP::127.0.0.1::{port}::SOCKET")
        self.addCleanup(inst.close)
        inst.write("STAT:OPER:NTR 1024")
        running = lambda: int(inst.query("STAT:OPER:COND?")) & 1024
        self.assertEqual(eventually(running, 1024), 1024)
        self.assertEqual(eventually(running, 0), 0)
        self.assertEqual(int(inst.query("STAT:OPER?")) & 1024, 1024)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])

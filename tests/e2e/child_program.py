"""A program under test as a child process, its standard error collected
line by line for the tests to wait on, and what the scripts that start it
share."""
import os
import re
import socket
import subprocess
import threading
import time


def free_port():
    """A loopback port free now, for a server the test starts."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def eventually(read, wanted, deadline_s):
    """What read() gives once it is wanted (or wanted(value) holds), polled
    until deadline_s have passed."""
    done = wanted if callable(wanted) else (lambda value: value == wanted)
    deadline = time.monotonic() + deadline_s
    value = read()
    while not done(value) and time.monotonic() < deadline:
        time.sleep(0.1)
        value = read()
    return value


def supply_env(device, **more):
    """The environment of a panel without a display on the simulated supply's
    device, reading no configuration of the user's."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(ZELTRIK_COM2=device, XDG_CONFIG_HOME="/nonexistent/zeltrik-test", **more)
    return env


class Program:
    """A child process whose standard error is collected line by line."""

    def __init__(self, arguments, env=None, cwd=None, stdout=subprocess.DEVNULL, deadline_s=10.0):
        self.process = subprocess.Popen(arguments, env=env, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE, text=True)
        self.deadline_s = deadline_s
        self.lines = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stderr:
            self.lines.append(line.rstrip("\n"))

    def matches(self, pattern):
        return [m for m in (re.search(pattern, line) for line in list(self.lines)) if m]

    def count(self, pattern):
        return len(self.matches(pattern))

    def wait_for_line(self, pattern, times=1):
        """The times-th line matching pattern, once it has been written."""
        deadline = time.monotonic() + self.deadline_s
        while time.monotonic() < deadline:
            ended = self.process.poll() is not None
            if ended:
                # What it wrote before it ended may still be on its way.
                self._reader.join(1)
            found = self.matches(pattern)
            if len(found) >= times:
                return found[times - 1]
            if ended:
                break
            time.sleep(0.02)
        raise AssertionError(f"not {times} x a line matching {pattern!r}; standard error: {self.lines}")

    def stop(self):
        self.process.terminate()
        try:
            return self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return self.process.wait()

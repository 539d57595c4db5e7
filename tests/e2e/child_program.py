"""A program under test as a child process, its standard error collected
line by line for the tests to wait on."""
import re
import subprocess
import threading
import time


class Program:
    """A child process whose standard error is collected line by line."""

    def __init__(self, arguments, env, cwd, stdout=subprocess.DEVNULL, deadline_s=10.0):
        self.process = subprocess.Popen(arguments, env=env, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE, text=True)
        self.deadline_s = deadline_s
        self.lines = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stderr:
            self.lines.append(line.rstrip("\n"))

    def wait_for_line(self, pattern):
        deadline = time.monotonic() + self.deadline_s
        while time.monotonic() < deadline:
            for line in list(self.lines):
                match = re.search(pattern, line)
                if match:
                    return match
            if self.process.poll() is not None:
                break
            time.sleep(0.02)
        raise AssertionError(f"no line matching {pattern!r}; standard error: {self.lines}")

    def stop(self):
        self.process.terminate()
        try:
            return self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return self.process.wait()

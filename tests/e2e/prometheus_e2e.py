#!/usr/bin/env python3
"""The real Prometheus against the built panel and the simulated supply.

The panel serves --metrics on a port of the system's choosing; Prometheus,
with the README's scrape configuration and alert rule at a 1 s interval,
scrapes it on loopback. Read back through Prometheus's HTTP API: the output
voltage the simulator was set to, and the link going down (with its alert
pending) once the simulator has gone.

  prometheus_e2e.py PROMETHEUS ZELTRIK SUPPLY_SIM DOCS_DIR
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

from child_program import free_port  # noqa: E402

SET_CENTIVOLTS = 734  # 7.34 V out: below every limit at the simulator's 25 ohm load


def wait_for(what, check, seconds):
    """check()'s first true answer within seconds, else the test fails."""
    deadline = time.monotonic() + seconds
    while True:
        answer = check()
        if answer:
            return answer
        if time.monotonic() > deadline:
            sys.exit(f"FAIL: {what} (waited {seconds} s)")
        time.sleep(0.2)


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)


def substitute(text, old, new):
    if old not in text:
        sys.exit(f"FAIL: the scrape configuration no longer holds {old!r}")
    return text.replace(old, new)


class Prometheus:
    def __init__(self, program, scratch, config):
        self.process = None
        self.log = os.path.join(scratch, "prometheus.log")
        # Another test may take a free port between the probe and the bind.
        for _ in range(3):
            self.port = free_port()
            with open(self.log, "w") as log:
                self.process = subprocess.Popen(
                    [program, f"--config.file={config}",
                     f"--storage.tsdb.path={os.path.join(scratch, 'tsdb')}",
                     f"--web.listen-address=127.0.0.1:{self.port}"],
                    cwd=scratch, stdout=log, stderr=subprocess.STDOUT)
            if wait_for("Prometheus ready or ended", lambda: self.ready() or self.process.poll() is not None, 30) \
                    and self.process.poll() is None:
                return
        sys.exit("FAIL: Prometheus did not start:\n" + open(self.log).read())

    def ready(self):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/-/ready", timeout=2) as r:
                return r.status == 200
        except OSError:
            return False

    def get(self, path, **query):
        url = f"http://127.0.0.1:{self.port}{path}?" + urllib.parse.urlencode(query)
        with urllib.request.urlopen(url, timeout=5) as r:
            body = json.load(r)
        if body.get("status") != "success":
            sys.exit(f"FAIL: {url}: {body}")
        return body["data"]

    def samples(self, expression):
        return self.get("/api/v1/query", query=expression)["result"]


def main():
    prometheus_program, zeltrik, supply_sim, docs = sys.argv[1:5]
    scratch = tempfile.mkdtemp(prefix="zeltrik-prometheus-")
    processes = []
    try:
        tty = os.path.join(scratch, "tty")
        state = os.path.join(scratch, "supply.state")
        with open(state, "w") as f:
            f.write(f"set_centivolts={SET_CENTIVOLTS}\n")
        sim = subprocess.Popen([supply_sim, "--state", state, "--link", tty], stdout=subprocess.DEVNULL)
        processes.append(sim)
        wait_for("the simulator's terminal", lambda: os.path.exists(tty), 10)

        # An empty working directory: COM2, the 100 ms tick.
        run = os.path.join(scratch, "panel")
        os.makedirs(os.path.join(run, "config"))
        os.makedirs(os.path.join(run, "runtime"), mode=0o700)
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", ZELTRIK_COM2=tty,
                           XDG_CONFIG_HOME=os.path.join(run, "config"),
                           XDG_RUNTIME_DIR=os.path.join(run, "runtime"))
        stderr_path = os.path.join(scratch, "panel.stderr")
        with open(stderr_path, "w") as err:
            panel = subprocess.Popen([zeltrik, "--metrics", "127.0.0.1:0"], cwd=run, env=environment,
                                     stdout=subprocess.DEVNULL, stderr=err)
        processes.append(panel)

        def metrics_port():
            found = re.search(r"^zeltrik: metrics on 127\.0\.0\.1:(\d+)$", open(stderr_path).read(), re.M)
            if panel.poll() is not None:
                sys.exit(f"FAIL: the panel ended ({panel.returncode}):\n" + open(stderr_path).read())
            return found and int(found.group(1))
        port = wait_for("the panel's 'metrics on' line", metrics_port, 10)

        # The README's files as written, at a 1 s interval and with this run's target.
        config_text = open(os.path.join(docs, "prometheus.yml")).read()
        config_text = substitute(config_text, "scrape_interval: 15s", "scrape_interval: 1s")
        config_text = substitute(config_text, "evaluation_interval: 15s", "evaluation_interval: 1s")
        config_text = substitute(config_text, "- 127.0.0.1:9105", f"- 127.0.0.1:{port}")
        shutil.copy(os.path.join(docs, "zeltrik-alerts.yml"), scratch)
        config = os.path.join(scratch, "prometheus.yml")
        with open(config, "w") as f:
            f.write(config_text)
        prometheus = Prometheus(prometheus_program, scratch, config)
        processes.append(prometheus.process)

        def voltage():
            result = prometheus.samples("zeltrik_output_voltage_volts")
            return result if result and float(result[0]["value"][1]) == SET_CENTIVOLTS / 100 else None
        result = wait_for("zeltrik_output_voltage_volts at the simulator's 7.34 V", voltage, 30)
        labels = result[0]["metric"]
        if labels.get("port") != "COM2" or labels.get("device") != tty or labels.get("job") != "zeltrik":
            sys.exit(f"FAIL: labels {labels}")
        up = prometheus.samples('zeltrik_link_up')
        if [s["value"][1] for s in up] != ["1"]:
            sys.exit(f"FAIL: zeltrik_link_up while the simulator answers: {up}")
        print(f"voltage {result[0]['value'][1]} V with {labels}")

        stop(sim)
        wait_for("zeltrik_link_up at 0 once the simulator stopped",
                 lambda: [s["value"][1] for s in prometheus.samples("zeltrik_link_up")] == ["0"], 30)
        # No stale reading stays once the panel has none.
        wait_for("zeltrik_output_voltage_volts gone", lambda: not prometheus.samples("zeltrik_output_voltage_volts"),
                 15)

        def pending():
            return [a for a in prometheus.get("/api/v1/alerts")["alerts"]
                    if a["labels"].get("alertname") == "ZeltrikLinkDown" and a["state"] == "pending"]
        wait_for("the ZeltrikLinkDown alert pending", pending, 15)
        if panel.poll() is not None:
            sys.exit(f"FAIL: the panel ended ({panel.returncode})")
        print("link down: zeltrik_link_up 0, the voltage gone, ZeltrikLinkDown pending")
    finally:
        for process in reversed(processes):
            stop(process)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()

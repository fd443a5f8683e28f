"""Real dask-scheduler and dask-worker processes on the loopback address for the sweep's tests,
each started with a bounded wait and ended by the test that started it."""

import contextlib
import os
import pathlib
import socket
import subprocess
import time

import kelvarin

PYTHON = "/usr/bin/python3"
PACKAGE_PARENT = str(pathlib.Path(kelvarin.__file__).parent.parent)
SWEEP_COMMAND = pathlib.Path(PACKAGE_PARENT) / "kelvarin-sweep"
START_SECONDS = 60


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _environment(**extra):
    environment = dict(os.environ, PYTHONPATH=PACKAGE_PARENT, PYTHONDONTWRITEBYTECODE="1")
    for name, value in extra.items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    return environment


def start_scheduler(port):
    process = subprocess.Popen(
        [PYTHON, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port",
         str(port), "--no-dashboard"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        env=_environment())
    deadline = time.monotonic() + START_SECONDS
    while time.monotonic() < deadline:
        with contextlib.suppress(OSError), socket.create_connection(("127.0.0.1", port), 0.2):
            return process
        if process.poll() is not None:
            raise RuntimeError(f"the scheduler ended as it started (exit {process.returncode})")
        time.sleep(0.05)
    process.kill()
    raise RuntimeError(f"the scheduler did not listen within {START_SECONDS} s")


def start_worker(address, *python_options, name=None, preload=None, **environment):
    """A single-threaded dask-worker; python_options go before -m (for example -I, which keeps
    PYTHONPATH and so kelvarin away), preload is a file the worker runs as it starts,
    environment changes the worker's environment (None removes a variable)."""
    command = [PYTHON, *python_options, "-m", "distributed.cli.dask_worker", address,
               "--nthreads", "1", "--no-dashboard", "--host", "127.0.0.1"]
    if name is not None:
        command += ["--name", name]
    if preload is not None:
        command += ["--preload", preload]
    return subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env=_environment(**environment))


def wait_for_workers(address, count):
    from distributed import Client

    with Client(address, timeout=START_SECONDS) as client:
        client.wait_for_workers(count, timeout=START_SECONDS)
        return sorted(client.scheduler_info()["workers"])


def end(*processes):
    for process in processes:
        if process.poll() is None:
            process.terminate()
    for process in processes:
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def run_command(*arguments, timeout=300):
    return subprocess.run([PYTHON, str(SWEEP_COMMAND), *map(str, arguments)],
                          capture_output=True, text=True, timeout=timeout,
                          env=_environment())


def start_command(*arguments):
    return subprocess.Popen([PYTHON, str(SWEEP_COMMAND), *map(str, arguments)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            env=_environment())


@contextlib.contextmanager
def cluster(workers=2):
    """(address, scheduler process, worker processes) of a running cluster."""
    port = free_port()
    scheduler = start_scheduler(port)
    address = f"tcp://127.0.0.1:{port}"
    started = []
    try:
        started = [start_worker(address) for _ in range(workers)]
        wait_for_workers(address, workers)
        yield address, scheduler, started
    finally:
        end(*started, scheduler)


def data_rows(path, whole=False):
    """The rows in the results file now; whole=True leaves out a last line cut short by a write
    in progress."""
    try:
        text = pathlib.Path(path).read_text()
    except FileNotFoundError:
        return []
    if whole:
        text = text[:text.rfind("\n") + 1]
    return [line for line in text.splitlines()[1:] if line]



#!/usr/bin/python3
"""A sweep of 16 runs on two Dask worker processes against the same runs one after another.

    PYTHONPATH=build/python /usr/bin/python3 bench/sweep_bench.py [--runs 16] [--steps 20000]
        [--workers 2] [--base examples/stable-cluster.kvrn] [--repeat 1]

Each run varies C1 of the base scene and runs on one thread, in the sweep as one after another,
so the ratio is what the worker processes give. Beside it, the same runs split between as many
plain processes without Dask: what the machine's cores give, the sweep's ceiling. The cluster's
start is timed on its own: it is paid once per local cluster, and not at all with --scheduler.
The sweep's time is split into the runs' own compute time on the workers (Dask's task stream)
and the rest: the workers' idle time, which the client, the scheduler and moving scenes cost.
Both ways must give the same final states (SHA-256), or the benchmark fails.

    PYTHONPATH=build/python /usr/bin/python3 bench/sweep_bench.py --small [--runs 10000]
        [--workers 2] [--batch K]

Small runs: that many one-step runs of the base scene in a plain loop of run_one against the
sweep on a local cluster (the cluster's start timed on its own), with the sweep's batches as it
sizes them (or --batch K), and the peak memory of this, the client's, process.
"""

import argparse
import contextlib
import pathlib
import resource
import subprocess
import sys
import time

import kelvarin
from kelvarin import sweep as sweeps

PROJECT = pathlib.Path(__file__).resolve().parents[1]

PLAIN_PROCESS = """
import sys, kelvarin
from kelvarin import sweep as sweeps
record = kelvarin.Scene.load(sys.argv[1]).record_bytes()
for text in sys.argv[3:]:
    sweeps.run_one(record, 0, {"C1": kelvarin.extended(text)}, int(sys.argv[2]), False)
"""


def plain_processes(base, table, steps, workers):
    """Seconds for the runs split between `workers` processes of this Python, no Dask."""
    started = time.perf_counter()
    processes = [subprocess.Popen([sys.executable, "-c", PLAIN_PROCESS, base, str(steps),
                                   *[v["C1"] for v in table[n::workers]]])
                 for n in range(workers)]
    if any(p.wait() != 0 for p in processes):
        raise RuntimeError("a plain process failed")
    return time.perf_counter() - started


def one_after_another(record, table):
    """The final states' SHA-256 of the runs made one after another in this process, and the
    seconds they took."""
    started = time.perf_counter()
    digests = [sweeps.run_one(record, run, {"C1": kelvarin.extended(variation["C1"])},
                              variation["steps"], False)["sha256"]
               for run, variation in enumerate(table)]
    return digests, time.perf_counter() - started


def swept(base, table, workers, task_stream=False, **options):
    """The sweep of the table on a local cluster of its own: (results, seconds the cluster took
    to start, seconds the sweep took, Dask's task stream of the sweep when asked for)."""
    from distributed import Client, get_task_stream

    started = time.perf_counter()
    with sweeps.LocalCluster(workers) as cluster, Client(cluster.address) as client:
        cluster.wait_for_workers(client)
        startup = time.perf_counter() - started
        with get_task_stream(client) if task_stream else contextlib.nullcontext() as stream:
            started = time.perf_counter()
            results = sweeps.sweep(base, table, client=client, progress=None, **options)
            seconds = time.perf_counter() - started
    return results, startup, seconds, stream.data if task_stream else None


def small_runs(arguments):
    """Many one-step runs: the cost of a run's task beside the run itself."""
    base = kelvarin.Scene.load(arguments.base)
    table = [{"C1": f"{0.9 + 0.2 * n / arguments.runs:.6f}", "steps": 1}
             for n in range(arguments.runs)]
    loop, plain = one_after_another(base.record_bytes(), table)
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    results, startup, seconds, _ = swept(base, table, arguments.workers, batch=arguments.batch)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    if list(results["sha256"]) != loop:
        print("the sweep's final states differ from the plain loop's", file=sys.stderr)
        return 1
    print(f"{arguments.runs} one-step runs ({base!r}), {arguments.workers} workers: plain loop "
          f"{plain:6.2f} s | sweep {seconds:6.2f} s ({seconds / plain:.2f} times the loop) | "
          f"cluster start {startup:5.2f} s | client peak memory {peak / 1024:.0f} MB "
          f"({before / 1024:.0f} MB before the sweep)")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--small", action="store_true", help="many one-step runs")
    parser.add_argument("--batch", type=int, help="runs per task with --small (default: sized)")
    parser.add_argument("--runs", type=int, default=None)
    parser.add_argument("--steps", type=int, default=20000)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--base", default=str(PROJECT / "examples" / "stable-cluster.kvrn"))
    parser.add_argument("--repeat", type=int, default=1, help="measure this many times")
    arguments = parser.parse_args()
    if arguments.small:
        arguments.runs = arguments.runs or 10000
        return small_runs(arguments)
    arguments.runs = arguments.runs or 16

    table = [{"C1": f"{0.85 + 0.3 * n / max(arguments.runs - 1, 1):.4f}",
              "steps": arguments.steps} for n in range(arguments.runs)]
    base = kelvarin.Scene.load(arguments.base)
    record = base.record_bytes()
    print(f"{arguments.runs} runs of {arguments.steps} steps ({base!r}), "
          f"{arguments.workers} workers")

    for _ in range(arguments.repeat):
        one_by_one, serial = one_after_another(record, table)
        plain = plain_processes(arguments.base, table, arguments.steps, arguments.workers)
        results, startup, parallel, stream = swept(base, table, arguments.workers,
                                                   task_stream=True)
        compute = sum(part["stop"] - part["start"] for task in stream
                      for part in task["startstops"] if part["action"] == "compute")

        if list(results["sha256"]) != one_by_one:
            print("the sweep's final states differ from the runs one by one", file=sys.stderr)
            return 1
        idle = parallel * arguments.workers - compute
        print(f"one after another {serial:6.2f} s | {arguments.workers} plain processes "
              f"{plain:6.2f} s ({serial / plain:.2f}x) | sweep {parallel:6.2f} s "
              f"({serial / parallel:.2f}x; runs' compute {compute:6.2f} s, "
              f"{compute / serial:.2f} of one after another; workers idle {idle:5.2f} s) | "
              f"cluster start {startup:5.2f} s ({serial / (parallel + startup):.2f}x with it)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

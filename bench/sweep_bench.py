#!/usr/bin/python3
"""A sweep of 16 runs on two Dask worker processes against the same runs one after another.

    PYTHONPATH=build/python /usr/bin/python3 bench/sweep_bench.py [--runs 16] [--steps 20000]
        [--workers 2] [--base examples/stable-cluster.kvrn]

Each run varies C1 of the base scene and runs on one thread, in the sweep as one after another,
so the ratio is what the worker processes give. The cluster's start is timed on its own: it is
paid once per local cluster, and not at all with --scheduler. Both ways must give the same
final states (SHA-256), or the benchmark fails.
"""

import argparse
import pathlib
import sys
import time

import kelvarin
from kelvarin import sweep as sweeps

PROJECT = pathlib.Path(__file__).resolve().parents[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=16)
    parser.add_argument("--steps", type=int, default=20000)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--base", default=str(PROJECT / "examples" / "stable-cluster.kvrn"))
    arguments = parser.parse_args()

    table = [{"C1": f"{0.85 + 0.3 * n / max(arguments.runs - 1, 1):.4f}",
              "steps": arguments.steps} for n in range(arguments.runs)]
    base = kelvarin.Scene.load(arguments.base)
    record = base.record_bytes()

    started = time.perf_counter()
    one_by_one = []
    for run, variation in enumerate(table):
        scalars = {"C1": kelvarin.extended(variation["C1"])}
        one_by_one.append(sweeps.run_one(record, run, scalars, variation["steps"], False)["sha256"])
    serial = time.perf_counter() - started

    from distributed import Client

    started = time.perf_counter()
    cluster = sweeps.LocalCluster(arguments.workers)
    client = Client(cluster.address)
    cluster.wait_for_workers(client)
    startup = time.perf_counter() - started
    try:
        started = time.perf_counter()
        results = sweeps.sweep(base, table, client=client, progress=None)
        parallel = time.perf_counter() - started
    finally:
        client.close()
        cluster.close()

    if list(results["sha256"]) != one_by_one:
        print("the sweep's final states differ from the runs one by one", file=sys.stderr)
        return 1
    print(f"{arguments.runs} runs of {arguments.steps} steps ({base!r})")
    print(f"one after another:         {serial:8.2f} s")
    print(f"sweep on {arguments.workers} workers:        {parallel:8.2f} s   ratio {serial / parallel:.2f}")
    print(f"cluster start:             {startup:8.2f} s")
    print(f"sweep with cluster start:  {parallel + startup:8.2f} s   ratio "
          f"{serial / (parallel + startup):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

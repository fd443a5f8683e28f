"""A worker process of a sweep's local cluster: one single-threaded Dask worker on the loopback
address, started with its own command line so that nothing of the caller's script runs again,

    python3 -m kelvarin._worker SCHEDULER_ADDRESS NAME

It ends with the process that started it: when its standard input closes (the sweep closed it,
or the sweep's process died, even by SIGKILL), it exits at once.
"""

import asyncio
import logging
import os
import sys
import threading
from typing import List, Optional


def _end_with_parent() -> None:
    def watch() -> None:
        try:
            while sys.stdin.buffer.read(4096):
                pass
        finally:
            os._exit(0)

    threading.Thread(target=watch, name="end-with-parent", daemon=True).start()


async def _serve(address: str, name: str) -> None:
    from distributed import Worker

    # The worker's web server (health and metrics) runs even without a dashboard: on the
    # loopback address and a free port, never on every interface.
    async with Worker(address, nthreads=1, name=name, host="127.0.0.1",
                      dashboard_address="127.0.0.1:0", silence_logs=logging.ERROR,
                      memory_limit=0) as worker:
        await worker.finished()


def main(argv: Optional[List[str]] = None) -> int:
    arguments = sys.argv[1:] if argv is None else argv
    if len(arguments) != 2:
        print("usage: python3 -m kelvarin._worker SCHEDULER_ADDRESS NAME", file=sys.stderr)
        return 2
    _end_with_parent()
    logging.getLogger("distributed").setLevel(logging.ERROR)
    # Pictures need Qt's text drawing, whose application belongs in the main thread; the runs
    # go on in Dask's task thread.
    from kelvarin import _core

    _core._ensure_gui()
    asyncio.run(_serve(*arguments))
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""The connection to run on: a client given, a scheduler's address, or a local cluster."""

from __future__ import annotations

import contextlib
from typing import Any, Iterator, Mapping, Optional, Tuple

from .cluster import LocalCluster
from .dask_names import distributed
from .errors import SchedulerError, SweepError


def scheduler_address(address: object, names: Mapping[str, str]) -> str:
    from distributed.comm.addressing import parse_address, parse_host_port

    try:
        scheme, location = parse_address(str(address))
        if scheme in ("tcp", "tls"):
            parse_host_port(location)
    except ValueError:
        raise SweepError(f"{names['scheduler']} '{address}' is not a scheduler address: give "
                         f"HOST:PORT or tcp://HOST:PORT, e.g. 127.0.0.1:8786") from None
    return str(address)


def _wait_for_any_worker(client: Any, address: str, timeout: float) -> None:
    try:
        client.wait_for_workers(1, timeout=timeout)
    except (TimeoutError, OSError):
        raise SchedulerError(f"the Dask scheduler at {address} has no workers: none joined "
                             f"within {timeout:g} s") from None


@contextlib.contextmanager
def connection(client: Any, scheduler: Optional[str], workers: Optional[int], retries: int,
               timeout: float, names: Mapping[str, str]
               ) -> Iterator[Tuple[Any, Optional[LocalCluster]]]:
    """(client, local cluster or None) to run on, closed again afterwards if made here."""
    if client is not None:
        _wait_for_any_worker(client, client.scheduler.address, timeout)
        yield client, None
        return
    Client = distributed("Client")

    if scheduler is not None:
        address = scheduler_address(scheduler, names)
        try:
            connected = Client(address, timeout=timeout)
        except (OSError, TimeoutError):
            raise SchedulerError(f"no Dask scheduler answered at {address} within "
                                 f"{timeout:g} s") from None
        try:
            _wait_for_any_worker(connected, address, timeout)
            yield connected, None
        finally:
            connected.close()
        return
    with LocalCluster(workers, retries) as cluster, Client(cluster.address,
                                                           timeout=timeout) as connected:
        cluster.wait_for_workers(connected)
        yield connected, cluster

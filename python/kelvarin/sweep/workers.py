"""The workers a sweep may use: each worker of the scheduler, and each that joins later, runs
the probe first; only a worker whose kelvarin imports and gives this process's build digest
takes runs. A refused worker is named once, with why."""

from __future__ import annotations

import concurrent.futures
import importlib
import uuid
from typing import Any, Dict, List, Mapping

from . import probe
from .dask_names import distributed
from .fitness import report


def _send_probe_as_code() -> None:
    importlib.import_module("cloudpickle").register_pickle_by_value(probe)


class WorkerChecks:
    """The scheduler's workers by what their check found: fit, refused (with why) or still
    checking. refresh() looks for workers that joined or left and collects the answers."""

    def __init__(self, client: Any) -> None:
        _send_probe_as_code()
        self.client = client
        self.expected = report()
        self.fit: Dict[str, None] = {}  # in the order they passed
        self.refused: Dict[str, str] = {}
        self.checking: Dict[str, Any] = {}
        self.present: List[str] = []
        # Refusals not yet said.
        self.news: List[str] = []

    def forget(self) -> None:
        """Every answer of a scheduler that went away: its successor's workers are checked
        again (what was refused stays refused)."""
        self.fit.clear()
        self.checking.clear()
        self.present = []

    def refresh(self) -> None:
        present = list(self.client.scheduler_info()["workers"])
        self.present = present
        for address in list(self.fit):
            if address not in present:
                del self.fit[address]
        for address in list(self.checking):
            if address not in present:
                self.checking.pop(address).cancel()
        for address in present:
            if address not in self.fit and address not in self.refused \
                    and address not in self.checking:
                self.checking[address] = self.client.submit(
                    probe.check_worker, workers=[address], allow_other_workers=False,
                    pure=False, key=f"kelvarin-check-{uuid.uuid4().hex}")
        for address, future in list(self.checking.items()):
            if future.status == "pending":
                continue
            del self.checking[address]
            if future.status == "finished":
                self._judge(address, future.result())
            elif future.status == "error":
                error = future.exception()
                self._refuse(address, f"it cannot run the check ({type(error).__name__}: "
                                      f"{error})")

    def _judge(self, address: str, answer: Mapping[str, str]) -> None:
        if "error" in answer:
            self._refuse(address, answer["error"])
        elif answer.get("digest") != self.expected["digest"]:
            self._refuse(address, f"its kelvarin {answer.get('version')} is another build: its "
                                  f"digest {str(answer.get('digest'))[:12]}... differs from "
                                  f"this one's {self.expected['digest'][:12]}... (kelvarin "
                                  f"{self.expected['version']}), so its runs would not give "
                                  f"the same bits")
        else:
            self.fit[address] = None

    def _refuse(self, address: str, why: str) -> None:
        self.refused[address] = why
        self.news.append(f"the worker at {address} takes no run: {why}")

    def refuse(self, address: str, why: str) -> None:
        """Refuses a worker that passed its check and then could not run a task."""
        self.fit.pop(address, None)
        if address not in self.refused:
            self._refuse(address, why)

    def take_news(self) -> List[str]:
        news, self.news = self.news, []
        return news

    def none_fit(self) -> bool:
        """Every worker there is has answered and none is fit."""
        return not self.fit and not self.checking


def wait_for(futures: List[Any], seconds: float) -> None:
    """Waits at most `seconds` for any of the futures to end."""
    if futures:
        try:
            distributed("wait")(futures, timeout=seconds, return_when="FIRST_COMPLETED")
        except (TimeoutError, concurrent.futures.CancelledError):
            pass  # the futures' own status says which ended how

"""Dask's names the sweep uses, loaded when first needed (a scene alone needs no Dask) and as
Any to the type checker: Debian's distributed has no types of its own."""

import importlib
from typing import Any


def distributed(name: str) -> Any:
    """distributed.<name>, e.g. distributed("Client")."""
    return getattr(importlib.import_module("distributed"), name)

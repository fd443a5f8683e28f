"""The check a worker runs before it takes any run. It travels to the worker as code (not as a
name to import), so that a worker without kelvarin still runs it and says why it cannot."""

from typing import Dict


def check_worker() -> Dict[str, str]:
    """The worker's kelvarin version and build digest, or {"error": why it has none}."""
    try:
        from kelvarin.sweep import fitness
    except BaseException as error:  # whatever stops the import is the answer
        return {"error": f"it cannot import kelvarin ({type(error).__name__}: {error})"}
    try:
        return fitness.report()
    except BaseException as error:
        return {"error": f"its kelvarin cannot run ({type(error).__name__}: {error})"}

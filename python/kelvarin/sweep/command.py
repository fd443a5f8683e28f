"""The kelvarin-sweep command."""

from __future__ import annotations

import argparse
import sys
import time
import warnings
from typing import List, Optional, Tuple

from .. import _core
from .columns import COMMAND_NAMES, OK, STATUSES, VARIATION_COLUMNS
from .dispatch import SweepWarning, sweep
from .errors import SweepError, SweepInterrupted, TableError
from .progress import counts_text

EXIT_OK, EXIT_RUNS_FAILED, EXIT_USAGE, EXIT_INTERRUPTED = 0, 1, 2, 130

EPILOG = """\
Exit status: 0 when every run completed without error; 1 when some run failed (a floating-point
error, its diagnostics or its scene file), ended in a state that is not finite (NaN or infinite
positions, velocities or figures) or was not completed: the rows are written either way and
the counts go to standard error; 2 for wrong options, a table or file that cannot be used, a
results file that already holds rows (without --resume or --overwrite), or no scheduler to run
on (nothing has run then); 130 when interrupted with Ctrl-C: the finished rows stay in the
results file, and the same command with --resume does the rest.

Each run's row reaches the results file as the run ends. A results file reads again as a
variations table. A worker lost in the middle of a run (its process killed, its machine gone)
has the run given to another worker by the scheduler; --retries bounds how often."""


def _size(text: str) -> Tuple[int, int]:
    width, _, height = text.lower().partition("x")
    if not (width.strip().isdigit() and height.strip().isdigit()):
        raise argparse.ArgumentTypeError(f"'{text}' is not WIDTHxHEIGHT, e.g. 1208x462")
    return int(width), int(height)


def _view(text: str) -> Tuple[str, str, str]:
    parts = [part.strip() for part in text.split(",")]
    if len(parts) != 3:
        raise argparse.ArgumentTypeError(f"'{text}' is not TURN,TILT,ZOOM, e.g. 0.5,0.2,150")
    return parts[0], parts[1], parts[2]


def _arguments(argv: Optional[List[str]]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="kelvarin-sweep", epilog=EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Runs every variation of a Kelvarin scene on a Dask cluster and writes one "
                    "row per run: its parameters, where it failed, its final diagnostics and the "
                    "SHA-256 of its final state.")
    parser.add_argument("base", metavar="BASE.kvrn", help="the scene every run starts from")
    parser.add_argument("variations", metavar="VARIATIONS.csv",
                        help="one run per line; columns any of " + ", ".join(VARIATION_COLUMNS))
    parser.add_argument("--out", required=True, metavar="RESULTS.csv", help="the results table")
    parser.add_argument("--resume", action="store_true",
                        help="keep the rows of an existing RESULTS.csv made from the same base "
                             "scene and rows, and run only the missing or not completed ones")
    parser.add_argument("--overwrite", action="store_true",
                        help="replace an existing RESULTS.csv that holds rows (without it, or "
                             "--resume, such a file is kept and nothing runs)")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a running Dask scheduler, HOST:PORT (default: a local cluster)")
    parser.add_argument("--timeout", type=float, default=10, metavar="SECONDS",
                        help="how long to wait for the scheduler to answer and for its first "
                             "worker (default 10)")
    parser.add_argument("--save-scenes", metavar="DIR", help="write each run's final scene here")
    parser.add_argument("--save-pictures", metavar="DIR",
                        help="write a picture of each run's final state here (run-NNNN.png)")
    parser.add_argument("--save-videos", metavar="DIR",
                        help="write a movie of each run here (run-NNNN.mp4)")
    parser.add_argument("--video-every", type=int, default=1, metavar="K",
                        help="a movie frame every K steps (default 1)")
    parser.add_argument("--picture-size", metavar="WxH", type=_size,
                        help="pictures and movies of W x H pixels (default 604x231, the "
                             "window's view at start-up)")
    parser.add_argument("--view", metavar="TURN,TILT,ZOOM", type=_view,
                        help="the view of pictures and movies: turn and tilt in radians, zoom "
                             "(default 0,0,120, the window's start view)")
    parser.add_argument("--save-energies", metavar="DIR",
                        help="write each run's energy series here (run-NNNN.csv)")
    parser.add_argument("--save-trajectories", metavar="DIR",
                        help="write each run's trajectory here (run-NNNN.xyz, extended XYZ)")
    parser.add_argument("--save-histories", metavar="DIR",
                        help="write each run's exact history here (run-NNNN.kvrh), which "
                             "kelvarin-cli replay turns into the scene at any of its steps")
    parser.add_argument("--every", type=int, default=1, metavar="K",
                        help="a record of the energy series and the trajectory every K steps "
                             "(default 1)")
    parser.add_argument("--workers", type=int, metavar="N",
                        help="worker processes of the local cluster (default: one per core)")
    parser.add_argument("--steps", type=int, metavar="N",
                        help="steps of runs without a steps column")
    parser.add_argument("--cool", action="store_true", help="cool runs without a cool column")
    parser.add_argument("--escape", metavar="R",
                        help="stop a run when a taon is farther than R from the taons' mean "
                             "position (runs without an escape column)")
    parser.add_argument("--max-drift", metavar="TOL",
                        help="stop a run when its total energy has changed by more than TOL "
                             "times its start (runs without a max_drift column)")
    parser.add_argument("--check-every", metavar="K", default="1",
                        help="look for those stops every K steps (default 1)")
    parser.add_argument("--retries", type=int, metavar="K",
                        help="on the local cluster, how many lost workers one run may take with "
                             "it and still be run again on another (default 3); a scheduler of "
                             "your own decides by its allowed-failures setting")
    parser.add_argument("--batch", type=int, metavar="K",
                        help="runs handed to a worker at once (default: as many as take about "
                             "a quarter of a second)")
    parser.add_argument("--threads", type=int, default=1, metavar="T",
                        help="threads of each run (default 1)")
    parser.add_argument("--quiet", action="store_true", help="no progress line")
    arguments = parser.parse_args(argv)
    if arguments.workers is not None and arguments.workers < 1:
        parser.error(f"--workers must be 1 or more (got {arguments.workers})")
    if arguments.scheduler is not None and arguments.workers is not None:
        parser.error("--workers sizes the local cluster; with --scheduler the cluster's own "
                     "workers run")
    if arguments.scheduler is not None and arguments.retries is not None:
        parser.error("--retries sets the local cluster's scheduler; a scheduler of your own "
                     "decides by its distributed.scheduler.allowed-failures setting")
    if arguments.steps is not None and arguments.steps < 0:
        parser.error(f"--steps must be 0 or more (got {arguments.steps})")
    for name in ("batch", "threads", "every"):
        value = getattr(arguments, name)
        if value is not None and value < 1:
            parser.error(f"--{name} must be 1 or more (got {value})")
    if arguments.retries is None:
        arguments.retries = 3
    if arguments.retries < 0:
        parser.error(f"--retries must be 0 or more (got {arguments.retries})")
    if not arguments.timeout > 0:
        parser.error(f"--timeout must be more than 0 seconds (got {arguments.timeout:g})")
    return arguments


def main(argv: Optional[List[str]] = None) -> int:
    """The kelvarin-sweep command; returns its exit status (see EPILOG)."""
    arguments = _arguments(argv)
    started = time.monotonic()
    # What the sweep says on the way (a refused worker, a lost scheduler) as the command's
    # own lines, each as it happens.
    warnings.simplefilter("always", SweepWarning)
    warnings.showwarning = lambda message, *_: _say(str(message))
    out = arguments.out
    try:
        results = sweep(arguments.base, arguments.variations, out=out, resume=arguments.resume,
                        overwrite=arguments.overwrite, batch=arguments.batch,
                        threads=arguments.threads, save_energies=arguments.save_energies,
                        save_trajectories=arguments.save_trajectories,
                        save_histories=arguments.save_histories, every=arguments.every,
                        picture_size=arguments.picture_size, view=arguments.view,
                        scheduler=arguments.scheduler, workers=arguments.workers,
                        save_scenes=arguments.save_scenes,
                        save_pictures=arguments.save_pictures,
                        save_videos=arguments.save_videos, video_every=arguments.video_every,
                        steps=arguments.steps,
                        cool=arguments.cool, escape=arguments.escape,
                        max_drift=arguments.max_drift, check_every=arguments.check_every,
                        retries=arguments.retries,
                        timeout=arguments.timeout,
                        progress=None if arguments.quiet else sys.stderr, names=COMMAND_NAMES)
    except SweepInterrupted as interrupted:
        _say(f"interrupted: {interrupted.finished} of {interrupted.total} runs finished, their "
             f"rows are in {out}; the same command with --resume runs the rest")
        return EXIT_INTERRUPTED
    except TableError as error:
        # A table's messages name the row; the file is said once, where it is not yet.
        named = error.file is None or str(error).startswith(f"{error.file}: ")
        return _fail(str(error) if named else f"{error.file}: {error}")
    except (SweepError, ValueError) as error:
        return _fail(str(error))
    except OSError as error:
        verb = "read" if error.filename in (arguments.base, arguments.variations) else "write"
        return _fail(f"cannot {verb} {error.filename}: {_message(error)}")
    counts = {status: int((results["status"] == status).sum()) for status in STATUSES}
    summary = (f"runs {len(results)}, {counts_text(counts)}, elapsed "
               f"{time.monotonic() - started:.1f} s, results in {out}")
    print(summary)
    if counts[OK] != len(results):
        _say(summary)
        return EXIT_RUNS_FAILED
    return EXIT_OK


def _message(error: OSError) -> str:
    """The program's words for an error, as kelvarin-cli says them."""
    if error.errno:
        return _core.file_error_message(error.errno)
    return error.strerror or str(error)


def _say(message: str) -> None:
    print(f"kelvarin-sweep: {message}", file=sys.stderr)


def _fail(message: str) -> int:
    _say(message)
    return EXIT_USAGE


if __name__ == "__main__":
    sys.exit(main())

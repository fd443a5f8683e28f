"""The scene, its recorders and trajectories, as Python sees them: the compiled core's classes
with signatures, docstrings, arrays that write back through the core's setters, equality and
copies."""

from __future__ import annotations

import os
from typing import Any, Callable, NamedTuple, Optional, Tuple, TypeVar, Union

import numpy as np
import numpy.typing as npt

from . import _core
from ._errors import StaleArrayError

PathLike = Union[str, "os.PathLike[str]"]
Number = Union[str, int, float, np.floating[Any]]


class _StepsAndReason(NamedTuple):
    steps: int
    reason: str


class RunResult(_StepsAndReason):
    """What `Scene.run` did: the steps done and why it stopped: "completed", "callback" (the
    callback returned True), "escape" or "max_drift"; a pair, as ``steps, reason = s.run(...)``
    takes it. `finite` (not part of the pair) is False when the run left a present taon's
    position or velocity NaN or infinite (the run then also warned with RuntimeWarning)."""

    finite: bool

    def __new__(cls, steps: int, reason: str, finite: bool = True) -> "RunResult":
        result = super().__new__(cls, steps, reason)
        result.finite = finite
        return result

    def __repr__(self) -> str:
        return f"RunResult(steps={self.steps}, reason={self.reason!r}, finite={self.finite})"

    def __reduce__(self) -> Tuple[Any, Tuple[int, str, bool]]:
        return (RunResult, (self.steps, self.reason, self.finite))


class TaonArray(np.ndarray[Any, np.dtype[Any]]):
    """One of the scene's arrays as it was when fetched (a snapshot, not a live view), whose
    changes are written through the scene's setter while the scene is as it was then:
    positions and velocities through the core's taon setter (so a taon's next-step and shown
    values follow), only the taons whose values change. Element and slice assignment
    (``s.positions[3] = (1, 2, 3)``, ``s.positions[3][0] = 1``), in-place arithmetic
    (``s.velocities[:, 0] += 1``, ``s.velocities *= 0.5``) and ufuncs with out= write back, also
    through a view, or a view of a view; values are read as kelvarin.extended reads them.

    Once the scene has changed since the array was fetched (a step, set_parameter, dt, a write
    through another array or a setter, a load into it), the array refuses writes with
    kelvarin.StaleArrayError instead of putting back the values it holds from then: fetch it
    again (``v = s.velocities``) after each change. Its own writes keep it current. Results of
    arithmetic are plain arrays; so is ``.copy()``, which no longer reaches the scene."""

    _scene: Optional[_core.Scene]
    _name: Optional[str]
    _root: Optional[TaonArray]
    _revision: Optional[int]

    def __new__(cls, values: npt.ArrayLike, scene: Optional[_core.Scene],
                name: Optional[str]) -> TaonArray:
        array = np.array(values, copy=True).view(cls)
        array._scene, array._name, array._root = scene, name, None
        array._revision = scene._revision if scene is not None else None
        return array

    def __array_finalize__(self, source: Optional[object]) -> None:
        self._scene, self._name, self._root, self._revision = None, None, None, None
        if isinstance(source, TaonArray) and self.base is not None:
            self._root = source if source._scene is not None else source._root

    def _owner(self) -> Optional["TaonArray"]:
        return self if self._scene is not None else self._root

    def _refuse_if_stale(self) -> None:
        owner = self._owner()
        if owner is not None and owner._scene is not None and \
                owner._scene._revision != owner._revision:
            raise StaleArrayError(owner._name)

    def _write_back(self) -> None:
        owner = self._owner()
        if owner is not None and owner._scene is not None and owner._name is not None:
            setattr(owner._scene, owner._name, owner.view(np.ndarray))
            owner._revision = owner._scene._revision

    def __setitem__(self, key: Any, value: Any) -> None:
        self._refuse_if_stale()
        if self.dtype == np.longdouble:
            owner = self._owner()
            name = owner._name if owner is not None and owner._name is not None else "array"
            value = _core._extended_values(value, name)
        self.view(np.ndarray)[key] = value
        self._write_back()

    def __array_ufunc__(self, ufunc: np.ufunc, method: str, *inputs: Any,
                        out: Optional[Tuple[Any, ...]] = None, **options: Any) -> Any:
        if out is not None:
            for target in out:
                if isinstance(target, TaonArray):
                    target._refuse_if_stale()
        # A Python float operand means the decimal it prints as, here as everywhere.
        plain = [x.view(np.ndarray) if isinstance(x, TaonArray)
                 else _core.extended(x) if isinstance(x, float) else x for x in inputs]
        if out is not None:
            options["out"] = tuple(o.view(np.ndarray) if isinstance(o, TaonArray) else o
                                   for o in out)
        result = getattr(ufunc, method)(*plain, **options)
        if out is None:
            return result
        for target in out:
            if isinstance(target, TaonArray):
                target._write_back()
        return out[0] if len(out) == 1 else out

    def copy(self, order: Any = "C") -> npt.NDArray[Any]:  # type: ignore[override]
        return self.view(np.ndarray).copy(order)

    def __reduce__(self) -> Any:
        return self.view(np.ndarray).__reduce__()


def _through(name: str, core_property: Any, doc: str) -> Any:
    def get(self: _core.Scene) -> TaonArray:
        return TaonArray(core_property.fget(self), self, name)

    def put(self: _core.Scene, value: npt.ArrayLike) -> None:
        core_property.fset(self, value)

    return property(get, put, doc=doc)


def _through_core(core_property: Any, doc: str) -> Any:
    return property(core_property.fget, core_property.fset, doc=doc)


class Scene(_core.Scene):
    """A Kelvarin scene: 100 taon slots (present or not, each with a position and a velocity),
    the time step and the parameters A, B, C, D, F, G of the three groups (slots 1-50, 51-80,
    81-100), with the step count and the simulated time of the steps taken since it was loaded
    or made.

    Every number is a numpy.longdouble holding the program's 80-bit value bit for bit. Every
    number given, one or in an array, element or slice, is read by the one rule of
    kelvarin.extended: text and Python floats as the window reads a typed number (0.85 and
    "0.85" are the extended value nearest 0.85, never the double 0.85, also in
    ``s.positions[0, 0] = 0.85`` and ``v *= 0.999``); integers exactly; numpy.longdouble values
    keep their bits; NaN and infinities are given as Python floats or numpy values (the texts
    NAN and INF are refused, as in the window); None, truth values and complex numbers raise
    TypeError, text that is no number ValueError, each naming the argument (and the element). Units are the program's own: lengths, times and
    velocities as the scene file holds them, unit masses.

    Two scenes are equal when their records are equal bit for bit and they have the same step
    count and time.
    """

    __hash__ = None  # type: ignore[assignment]  # a scene changes: it cannot be a key

    def __init__(self) -> None:
        """An empty scene: no taons, every number 0, step count 0, time 0."""
        super().__init__()

    @classmethod
    def _of(cls, core: _core.Scene) -> "Scene":
        """A scene of this class equal to a scene the core made."""
        scene = cls()
        scene._assign(core)
        return scene

    @classmethod
    def load(cls, path: PathLike) -> "Scene":
        """Reads a .kvrn scene file (6296 bytes). Raises kelvarin.NotASceneFile (an OSError and a
        ValueError) for a file shorter than a scene, naming its size, IsADirectoryError for a
        folder, and FileNotFoundError, PermissionError or OSError with the program's message and
        the file name."""
        return cls._of(_core.Scene.load(path))

    @classmethod
    def from_record_bytes(cls, record: bytes) -> "Scene":
        """A scene from the 6296 bytes of a scene record (as record_bytes gives them); it has
        no file."""
        return cls._of(_core.Scene.from_record_bytes(record))

    @classmethod
    def from_frame(cls, frame: "Frame", *, dt: Number, params: object) -> "Scene":
        """A scene rebuilt from a trajectory frame (as kelvarin.read_xyz gives it): the frame's
        taons in their slots with its positions and velocities bit for bit, its step count and
        time, the time step dt and the 3 x 6 parameters params (as Scene.params gives them).
        With the recorded run's dt and params its next steps are that run's bit for bit: the
        slots fix the order in which the forces are summed. Every other slot is empty, at 0. It
        has no file. Raises ValueError for a frame without slots (a file written without the
        slot column) or with a slot outside 1 to 100 or given twice."""
        if frame.slots is None:
            raise ValueError("the frame has no slot column, so the taons' slots are unknown")
        slots = np.asarray(frame.slots, dtype=int).reshape(-1)
        outside = [int(i) for i in slots if not 1 <= i <= _core.MAX_TAONS]
        if outside:
            raise ValueError(f"the frame's slots must be 1 to {_core.MAX_TAONS} (got {outside[0]})")
        if len(set(slots.tolist())) != len(slots):
            raise ValueError("the frame gives a slot twice")
        scene = cls()
        # Through the setters as given (the setters read any number; their getters' types are
        # narrower, which mypy would hold the assignments to).
        setattr(scene, "dt", dt)
        setattr(scene, "params", params)
        present = np.zeros(_core.MAX_TAONS, dtype=bool)
        present[slots - 1] = True
        scene.present = present
        for name, values in (("positions", frame.positions), ("velocities", frame.velocities)):
            table = np.zeros((_core.MAX_TAONS, 3), dtype=np.longdouble)
            table[slots - 1] = values
            setattr(scene, name, table)
        scene.step_count = frame.step
        scene.time = frame.time
        return scene

    def copy(self) -> "Scene":
        """An equal scene of its own: the same bits, step count and time; it has no file."""
        twin = type(self).from_record_bytes(self.record_bytes())
        twin.step_count, twin.time = self.step_count, self.time
        return twin

    def __copy__(self) -> "Scene":
        return self.copy()

    def __deepcopy__(self, memo: Any) -> "Scene":
        return self.copy()

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, _core.Scene):
            return NotImplemented
        return self._equals(other)

    def save(self, path: PathLike) -> None:
        """Writes the scene file; an existing file is replaced only by a complete one. The
        scene's path becomes this file."""
        super().save(path)

    def record_bytes(self) -> bytes:
        """The scene's 6296-byte record, as saved."""
        return super().record_bytes()

    def sha256(self) -> str:
        """SHA-256 (64 hex digits) of the scene record."""
        return super().sha256()

    def parameter(self, name: str) -> np.longdouble:
        """The time step DT or one of A1 ... G3 (A, B, C, D, F, G of groups 1 to 3), as a
        numpy.longdouble. Raises KeyError for another name."""
        return super().parameter(name)

    def set_parameter(self, name: str, value: Number) -> None:
        """Sets DT or one of A1 ... G3, the value read as kelvarin.extended reads it."""
        super().set_parameter(name, value)

    def diagnostics(self) -> dict[str, Any]:
        """The figures of the present taons, as the diagnostics window shows them: kinetic,
        potential and total energy, momentum_x/y/z (unit masses), center_x/y/z (their mean
        position), each a numpy.longdouble, and present (an int). Raises FloatingPointError
        when the potential cannot be computed (two taons at one place). The interpreter lock
        is released meanwhile."""
        return super().diagnostics()

    def step(self, n: int = 1, *, cool: bool = False, threads: Optional[int] = None,
             xyz: Optional[PathLike] = None, every: int = 1, energy: Optional[PathLike] = None,
             trajectory: Optional[_core.Trajectory] = None,
             energy_series: Optional[_core.EnergySeries] = None,
             video: Optional[_core.Video] = None,
             history: Optional[_core.History] = None) -> None:
        """Runs n steps with the core's engine, the interpreter lock released: velocities
        damped by 0.99 per step with cool; `threads` workers (1 to 64, default one per
        processor). n, every and threads are whole numbers (int or a numpy integer; a float or a
        truth value raises TypeError naming the argument). The step count goes up by one and the time by dt with each step.

        xyz and energy record this call's trajectory (extended XYZ) and diagnostics (CSV) in
        new files, every `every` steps from the state before the first step, as kelvarin-cli
        run does. trajectory and energy_series take recorders that go on over calls (see
        Trajectory). Before the first step every file is checked as kelvarin.check_outputs
        checks them: two of them naming one file, or one naming the scene's own file (path),
        raise ValueError, and one that cannot be made OSError; nothing is written then. video
        takes a kelvarin.Video, a movie of the view recorded over calls the same way. history
        takes a kelvarin.History, the exact history over calls: the changes made to the scene
        since the last call, then the steps.

        A floating-point error raises StepError(step, message) and leaves the scene as it was
        before that step (an energy record that fails counts as its step's failure, as in the
        runner). A recording that cannot be written raises OSError naming the file; the steps
        done stay done. Ctrl-C raises KeyboardInterrupt within a fiftieth of a second, the
        scene at the last completed step (step_count says which).

        NaN or an infinity among the parameters, dt, positions or velocities passes through
        the law without a floating-point error: when the call's steps leave a present taon's
        position or velocity not finite, it warns with RuntimeWarning (naming the step and the
        taon) after its last step, as numpy warns of an invalid value; the steps stay done.
        ``warnings.simplefilter("error", RuntimeWarning)`` makes that an error."""
        super().step(n, cool=cool, threads=threads, xyz=xyz, every=every, energy=energy,
                     trajectory=trajectory, energy_series=energy_series, video=video,
                     history=history)

    # The core answers steps, reason and finiteness as a triple; this gives them as a RunResult.
    def run(self, n: int, *, every: int = 1,
            callback: Optional[Callable[["Scene"], object]] = None,
            escape: Optional[Number] = None, max_drift: Optional[Number] = None,
            cool: bool = False, threads: Optional[int] = None,
            trajectory: Optional[_core.Trajectory] = None,
            energy_series: Optional[_core.EnergySeries] = None,
            video: Optional[_core.Video] = None,
            history: Optional[_core.History] = None) -> RunResult:
        """Runs up to n steps as step does, looking at the scene every `every` steps: calls
        callback(scene) there (with the interpreter lock held only for the call; only True or
        numpy.bool_(True) stops the run: any other answer, a count, an array or None, is
        ignored; an error the callback raises ends the run and reaches the caller as itself),
        and stops when a present taon is farther than `escape` from the
        taons' mean position, or when the total energy has changed by more than `max_drift`
        times its value at the start of the call (|E - E0| > max_drift |E0|). Returns
        RunResult(steps, reason), reason "completed", "callback", "escape" or "max_drift",
        and its `finite` False when the run left a position or velocity NaN or infinite (it
        warns then, as step does). Errors and Ctrl-C as in step."""
        steps, reason, finite = self._run(n, every=every, callback=callback, escape=escape,
                                          max_drift=max_drift, cool=cool, threads=threads,
                                          trajectory=trajectory, energy_series=energy_series,
                                          video=video, history=history)
        return RunResult(steps, reason, finite)

    step_count: int = _through_core(
        _core.Scene.step_count,
        doc="Steps taken since the scene was loaded or made (an int, settable, 0 or more); the "
            "Step of trajectory frames.")
    time: np.longdouble = _through_core(
        _core.Scene.time,
        doc="The simulated time: the sum of the steps' dt in extended precision, as the "
            "window's trajectory adds it up (a numpy.longdouble, settable); 0 for a loaded or "
            "new scene.")
    dt: np.longdouble = _through_core(
        _core.Scene.dt,
        doc="The time step, a numpy.longdouble; set it as kelvarin.extended reads a value.")
    path: Optional[str] = _through_core(
        _core.Scene.path,
        doc="The file the scene was loaded from or last saved to, as an absolute path; None "
            "for a scene made empty, from bytes, or as a copy.")
    params: npt.NDArray[np.longdouble] = _through(
        "params", _core.Scene.params,
        "The parameters, a 3 x 6 numpy.longdouble array: groups 1-3 by A, B, C, D, F, G. "
        "Element assignment writes back (s.params[0, 2] = '0.9').")
    present: npt.NDArray[np.bool_] = _through(
        "present", _core.Scene.present,
        "Which of the 100 slots hold a taon: a bool array, slot 1 first. Element assignment "
        "writes back.")
    positions: npt.NDArray[np.longdouble] = _through(
        "positions", _core.Scene.positions,
        "X, Y, Z of the 100 slots: a 100 x 3 numpy.longdouble array, slot 1 first. Element and "
        "slice assignment writes back through the taon setter (s.positions[3] = (1, 2, 3)).")
    velocities: npt.NDArray[np.longdouble] = _through(
        "velocities", _core.Scene.velocities,
        "V, U, W of the 100 slots: a 100 x 3 numpy.longdouble array, slot 1 first. Element and "
        "slice assignment writes back through the taon setter (s.velocities *= 0.5).")

    def render(self, width: int = _core.DEFAULT_WIDTH, height: int = _core.DEFAULT_HEIGHT,
               view: Optional[Tuple[Number, Number, Number]] = None) -> npt.NDArray[np.uint8]:
        """The scene as the window's view draws it: a (height, width, 3) numpy.uint8 array of
        RGB pixels, each present taon a 2 x 2 block in its group's colour (1 lime, 2 yellow,
        3 red) on black, as kelvarin-cli render draws it pixel for pixel. view is (turn, tilt,
        zoom): turn and tilt in radians, as a horizontal and a vertical mouse drag turn the
        view, and zoom such that a length of 1 is zoom / 2 pixels; None is the window's start
        view (0, 0, 120). The default size is the window's view at start-up. Sides of 1 to
        16384 pixels; others, and a zoom not above 0 or angles not finite, raise ValueError.
        The first picture starts Qt on the offscreen platform (QT_QPA_PLATFORM is kept when
        set)."""
        return super()._render(width, height, view)

    def _repr_png_(self) -> bytes:
        """The scene's picture at the default size in the start view, as PNG bytes: how
        notebooks show a scene."""
        return super()._render_png(_core.DEFAULT_WIDTH, _core.DEFAULT_HEIGHT, None)

    def __repr__(self) -> str:
        return super().__repr__()

    def __reduce__(self) -> Any:
        return (_scene_from_state, (type(self), self.__getstate__()))


def _scene_from_state(cls: type[Scene], state: Tuple[bytes, int, np.longdouble]) -> Scene:
    core = _core.Scene.__new__(_core.Scene)
    core.__setstate__(state)
    return cls._of(core)


_Recording = TypeVar("_Recording", bound="_Recorder")


class _Recorder:
    # Given by the core's recorder class each subclass also derives from.
    path: str
    every: int
    closed: bool
    last_step: Optional[int]
    close: Callable[[], None]

    def __enter__(self: _Recording) -> _Recording:
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"last step {self.last_step}"
        return f"<kelvarin.{type(self).__name__} {self.path!r} every {self.every}, {state}>"


class Trajectory(_Recorder, _core.Trajectory):
    """A trajectory recorded over several calls of Scene.step and Scene.run into extended XYZ
    (positions, velocities as vel and as momenta of unit mass, the group and the slot; 21
    significant digits; the time with the digits that read back exactly): a frame whenever the
    scene's step count is a multiple of `every`, the state before a call's first step included,
    each step count once; Step and Time are the scene's step count and time, so a run made in
    chunks writes one continuous file, equal to the one a single call writes.

    The file `path` is made at the first frame and each frame reaches it whole. Every frame of
    a file lists the same taons: when the present taons change (a taon added or removed), the
    next frame starts a new file, name-2.xyz, then name-3.xyz and so on beside `path`;
    `paths` lists every file written so far, in order, the current one last (empty before the
    first frame). A call whose scene's step count is before the last step recorded (a scene
    reloaded, or another scene) raises ValueError naming the file and both step counts before
    any step, so the frames of a file always go forward: record such a scene with a new
    Trajectory. close() (or the end of a with block) ends it. kelvarin.read_xyz reads it back
    and Scene.from_frame rebuilds a scene from a frame."""

    def __init__(self, path: PathLike, every: int = 1) -> None:
        super().__init__(path, every=every)


class EnergySeries(_Recorder, _core.EnergySeries):
    """The diagnostics (CSV: step, energies, momentum, centre) recorded over several calls of
    Scene.step and Scene.run into one file, as Trajectory does for positions; a scene whose step
    count is before the last step recorded raises ValueError, as there."""

    def __init__(self, path: PathLike, every: int = 1) -> None:
        super().__init__(path, every=every)


class Video(_Recorder, _core.Video):
    """A movie of the view recorded over several calls of Scene.step and Scene.run, as
    Trajectory records positions: a frame whenever the scene's step count is a multiple of
    `every`, each the picture Scene.render draws (width x height pixels, the view a (turn,
    tilt, zoom) tuple or None for the window's start view), at `fps` frames per second. The
    file's extension chooses the kind: .mp4 (H.264) or .webm (VP9), at twice the picture's size,
    each pixel a 2 x 2 square, so that the group colours stay true in the 4:2:0 colour every
    player plays; lossless keeps every pixel exactly at the picture's size (RGB: VLC, mpv,
    FFmpeg, not every browser).
    close() (or the end of a with block) completes the file; a movie that fails on the way (a
    full disk) is removed and raises OSError naming it. `frames` counts the frames written. A
    scene whose step count is before the last step recorded raises ValueError, as in
    Trajectory."""

    def __init__(self, path: PathLike, every: int = 1, width: int = _core.DEFAULT_WIDTH,
                 height: int = _core.DEFAULT_HEIGHT,
                 view: Optional[Tuple[Number, Number, Number]] = None,
                 fps: int = 30, lossless: bool = False) -> None:
        super().__init__(path, every=every, width=width, height=height, view=view, fps=fps,
                         lossless=lossless)


class Frame(NamedTuple):
    """One frame of a trajectory: the step and time, and for each taon written (in slot order)
    its position and velocity (n x 3 numpy.longdouble), its group (n ints) and its slot (n ints
    from 1 to 100; None for a file without a slot column)."""

    step: int
    time: np.longdouble
    positions: Optional[npt.NDArray[np.longdouble]]
    velocities: Optional[npt.NDArray[np.longdouble]]
    groups: npt.NDArray[np.int_]
    slots: Optional[npt.NDArray[np.int_]] = None


def _zero_padding(array: npt.NDArray[Any]) -> npt.NDArray[Any]:
    """The array with the unused bytes of each 80-bit value zeroed (numpy leaves whatever was
    in memory there), so that equal arrays have equal bytes and hash equal."""
    used = 10 if np.finfo(np.longdouble).nmant == 63 else array.dtype.itemsize
    if array.dtype == np.longdouble and array.dtype.itemsize > used:
        array.view(np.uint8).reshape(array.shape + (array.dtype.itemsize,))[..., used:] = 0
    return array


def read_xyz(path: PathLike) -> list[Frame]:
    """The frames of an extended XYZ trajectory written by Kelvarin (or any file with species,
    pos and vel or momenta columns; momenta are taken for velocities of unit mass when there
    is no vel column), every number read back exactly as numpy.longdouble, the time too, with
    the unused bytes of each value zeroed so that equal arrays hash equal."""
    frames: list[Frame] = []
    with open(path, encoding="ascii") as stream:
        lines = iter(stream.read().splitlines())
    for count_line in lines:
        if not count_line.strip():
            continue
        count = int(count_line)
        info = _frame_info(next(lines))
        columns = _columns_of(info.get("Properties", "species:S:1:pos:R:3"))
        rows = [next(lines).split() for _ in range(count)]

        def take(name: str, width: int = 3) -> Optional[npt.NDArray[np.longdouble]]:
            if name not in columns:
                return None
            start = columns[name]
            array = np.zeros((count, width), dtype=np.longdouble)
            for n, r in enumerate(rows):
                for k in range(width):
                    array[n, k] = _core.extended(r[start + k])
            return _zero_padding(array)

        def whole_numbers(name: str) -> Optional[npt.NDArray[np.int_]]:
            if name not in columns:
                return None
            start = columns[name]
            return np.array([int(r[start]) for r in rows], dtype=int).reshape(count)

        velocities = take("vel")
        if velocities is None:
            velocities = take("momenta")
        groups = whole_numbers("group")
        frames.append(Frame(
            step=int(info.get("Step", len(frames))),
            time=_core.extended(info.get("Time", "0")),
            positions=take("pos"),
            velocities=velocities,
            groups=np.zeros(count, dtype=int) if groups is None else groups,
            slots=whole_numbers("slot")))
    return frames


def _frame_info(line: str) -> dict[str, str]:
    info = {}
    for item in line.split():
        key, _, value = item.partition("=")
        info[key] = value
    return info


def _columns_of(properties: str) -> dict[str, int]:
    fields = properties.split(":")
    columns, start = {}, 0
    for name, _, width in zip(fields[::3], fields[1::3], fields[2::3]):
        columns[name] = start
        start += int(width)
    return columns

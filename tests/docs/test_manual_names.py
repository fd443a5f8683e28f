"""The manual describes every public name of the Python package and every command and option of
the runner: a name added to the program and not to the manual fails here."""

import re

import pytest

import kelvarin
from conftest import CLI, DOCS
from manual_names import (manual_text, mentions, package_names, runner_commands, runner_options,
                          submodule_names)

API_PAGE = DOCS / "manual" / "python-api.md"
needs_runner = pytest.mark.skipif(CLI is None, reason="the runner is not built")


def prose():
    """The manual without its generated API reference: where a name is explained in words."""
    return manual_text(DOCS).replace(API_PAGE.read_text(), "")


def documented_by_autodoc():
    # autodoc's entries, and plain entries for the constants, which have no docstrings.
    return set(re.findall(r"^\.\. (?:auto\w+|data):: kelvarin\.([\w.]+)$", API_PAGE.read_text(),
                          re.MULTILINE))


def test_the_api_reference_documents_every_public_name():
    expected = package_names(kelvarin) - {"sweep"} | submodule_names(kelvarin)
    assert "Scene" in expected and "sweep.sweep" in expected
    missing = sorted(expected - documented_by_autodoc())
    assert not missing, f"{API_PAGE.name} has no autodoc entry for {missing}"


def test_the_manual_explains_every_public_name():
    text = prose()
    missing = sorted(name for name in package_names(kelvarin) if not mentions(text, name))
    assert not missing, f"the manual's pages never name {missing}"


@needs_runner
def test_the_manual_describes_every_runner_command():
    commands = runner_commands(CLI)
    assert {"run", "show", "render"} <= set(commands)
    text = manual_text(DOCS)
    missing = [c for c in commands if not re.search(rf"kelvarin-cli {c}\b", text)]
    assert not missing, f"the manual never shows kelvarin-cli {missing}"


@needs_runner
def test_the_manual_describes_every_runner_option():
    text = manual_text(DOCS)
    missing = {}
    for command in runner_commands(CLI):
        options = runner_options(CLI, command)
        absent = sorted(option for option in options if not mentions(text, option))
        if absent:
            missing[command] = absent
    assert "--steps" in runner_options(CLI, "run")
    assert not missing, f"the manual never names these options: {missing}"


@pytest.mark.parametrize("text, name, found", [
    ("use `Scene.load` first", "Scene", True),
    ("kelvarin.Scene", "Scene", True),
    ("a SceneFile", "Scene", False),
    ("the --steps option", "--steps", True),
    ("the --steps-per-frame option", "--steps", False),
    ("run with --xyz-every", "--xyz", False),
    ("from_frame", "Frame", False),
    ("scene.Frames", "Frame", False),
])
def test_a_name_counts_only_as_a_whole_name(text, name, found):
    assert mentions(text, name) is found


def test_the_constants_values_in_the_reference_are_the_packages():
    entries = re.findall(r"^\.\. data:: kelvarin\.(\w+)\n(?:   :\w+:.*\n)*?   :value: (.+)$",
                         API_PAGE.read_text(), re.MULTILINE)
    assert {"MAX_TAONS", "RECORD_SIZE"} <= {name for name, _ in entries}
    for name, value in entries:
        assert repr(getattr(kelvarin, name)) == value, name

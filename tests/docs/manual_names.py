"""What the manual must name: the package's public names and the runner's commands and options,
each taken from the program itself, and the words of the manual's own pages."""

import importlib
import pkgutil
import re
import subprocess
import sys

from conftest import DOCS

# The manual page's writer reads the runner's commands from its help the same way.
sys.path.insert(0, str(DOCS / "man"))
from make_man_page import subcommands  # noqa: E402


def package_names(package):
    """The package's public names: its __all__ and its public submodules (kelvarin.sweep)."""
    names = set(package.__all__)
    names.update(module.name for module in pkgutil.iter_modules(package.__path__)
                 if not module.name.startswith("_"))
    return names


def submodule_names(package):
    """Each public submodule's public names, as module.name: its __all__, or without one the
    function it is named after (kelvarin.sweep.sweep)."""
    names = set()
    for module in pkgutil.iter_modules(package.__path__):
        if module.name.startswith("_"):
            continue
        loaded = importlib.import_module(f"{package.__name__}.{module.name}")
        public = getattr(loaded, "__all__", [module.name])
        names.update(f"{module.name}.{name}" for name in public)
    return names


def _help(cli, *arguments):
    result = subprocess.run([cli, *arguments, "--help"], capture_output=True, text=True,
                            timeout=60)
    assert result.returncode == 0, result.stderr
    return result.stdout


def runner_commands(cli):
    """The commands under "Subcommands:" in kelvarin-cli --help."""
    text = _help(cli)
    commands = subcommands(text)
    assert commands, f"no commands under Subcommands: in kelvarin-cli --help:\n{text}"
    return commands


def runner_options(cli, command):
    """The long options that kelvarin-cli COMMAND --help lists, --help itself left out."""
    text = _help(cli, command)
    options = set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", text))
    options.discard("--help")
    return options


def manual_text(docs):
    """Every page of the manual's sources, joined."""
    pages = sorted(docs.glob("*.md")) + sorted((docs / "manual").glob("*.md"))
    assert pages, f"no pages in {docs}"
    return "\n".join(page.read_text() for page in pages)


def mentions(text, name):
    """Whether the name stands in the text as a name of its own, not inside a longer one."""
    return re.search(rf"(?<![\w-]){re.escape(name)}(?![\w-])", text) is not None

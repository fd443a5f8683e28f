"""One version everywhere: the project's, in CMakeLists.txt, is what the window, the runner, the
package, the citation and the changelog say; one licence, GPL-3.0-or-later, named alike."""

import datetime
import re
import subprocess

import pytest
import yaml

import kelvarin
from conftest import CLI, PROGRAM, SOURCE, project_licence, project_version


def first_line_of(program, *arguments):
    # No display: --version must not need one.
    result = subprocess.run([program, *arguments], capture_output=True, text=True, timeout=60,
                            env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"})
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    return result.stdout.splitlines()[0]


@pytest.mark.skipif(CLI is None, reason="the runner is not built")
@pytest.mark.parametrize("option", ["--version", "-v"])
def test_the_runner_says_the_projects_version(option):
    assert first_line_of(CLI, option) == f"kelvarin-cli {project_version()}"


@pytest.mark.skipif(CLI is None, reason="the runner is not built")
def test_the_runners_help_lists_version():
    result = subprocess.run([CLI, "--help"], capture_output=True, text=True, timeout=60)
    assert re.search(r"^\s*-v,--version\s", result.stdout, re.MULTILINE), result.stdout


@pytest.mark.skipif(PROGRAM is None, reason="the window program is not built")
def test_the_window_program_says_the_projects_version():
    assert first_line_of(PROGRAM, "--version") == f"Kelvarin {project_version()}"


def test_the_package_says_the_projects_version():
    assert kelvarin.__version__ == project_version()


def test_the_citation_is_valid_and_current():
    citation = yaml.safe_load((SOURCE / "CITATION.cff").read_text())
    assert citation["cff-version"] == "1.2.0"
    assert citation["title"] == "Kelvarin"
    assert citation["message"].strip()
    assert citation["authors"] and all("name" in a or "family-names" in a
                                       for a in citation["authors"])
    # Quoted in the file: YAML would read 1.10 as the number 1.1.
    assert isinstance(citation["version"], str)
    assert citation["version"] == project_version()
    assert citation["license"] == project_licence()
    released = citation["date-released"]
    assert isinstance(released, str) and datetime.date.fromisoformat(released)


def test_the_changelog_starts_with_the_projects_version():
    headings = re.findall(r"^## (\S+)", (SOURCE / "CHANGELOG.md").read_text(), re.MULTILINE)
    assert headings, "CHANGELOG.md has no version headings"
    assert headings[0] == project_version()


def test_one_licence_named_alike():
    assert project_licence() == "GPL-3.0-or-later"
    licence = (SOURCE / "LICENSE").read_text()
    assert licence.lstrip().startswith("GNU GENERAL PUBLIC LICENSE")
    assert "Version 3, 29 June 2007" in licence
    pyproject = (SOURCE / "pyproject.toml").read_text()
    assert re.search(r'^license = \{text = "GPL-3\.0-or-later"\}$', pyproject, re.MULTILINE)
    assert "GNU General Public License v3 or later (GPLv3+)" in pyproject


def test_the_readme_is_short_and_its_pictures_exist():
    readme = (SOURCE / "README.md").read_text()
    assert len(readme.splitlines()) <= 200
    pictures = re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", readme)
    assert pictures
    for picture in pictures:
        assert (SOURCE / picture).is_file(), picture


def test_no_program_text_writes_the_version_out():
    # The version is set once: a program text that spells it out goes stale at the next one.
    spelled = re.compile(r'"(?:Version|Kelvarin|kelvarin-cli|kelvarin) v?\d+\.\d+'
                         r'|__version__\s*=\s*["\']\d')
    found = []
    for folder in ("src", "python/kelvarin", "tools"):
        for path in sorted((SOURCE / folder).rglob("*")):
            if path.suffix in {".cpp", ".h", ".py", ".in", ".pyi"} and path.is_file():
                for number, line in enumerate(path.read_text().splitlines(), 1):
                    if spelled.search(line):
                        found.append(f"{path.relative_to(SOURCE)}:{number}: {line.strip()}")
    assert not found, "\n".join(found)

"""What a suite author pays besides the run: compile time, binary size, exported symbols.

One realistic file is generated per framework: 100 checks of 5 assertions each (an int, a
string, a bool, a floating-point value within a tolerance, an expected exception type). It is
compiled alone with each compiler setting, the framework's header alone is compiled, and ten such
files are built into one program whose stripped size and exported dynamic symbols are counted.
Times are CPU seconds (user + system of the compiler and everything it ran), medians of rounds in
which the frameworks alternate. GoogleTest and doctest are measured where their headers are
installed.
"""
import os
import shutil
import statistics
import subprocess
import tempfile
from pathlib import Path

CHECKS = 100
FILES = 10

SETTINGS = [("g++ -O0 -g", "g++", ["-O0", "-g"]),
            ("g++ -O2", "g++", ["-O2"]),
            ("clang++ -O2", "clang++", ["-O2"])]

HELPERS = """#include <stdexcept>
#include <string>
{include}

namespace {{
int parse_digit(char c) {{
  if (c < '0' || c > '9') throw std::invalid_argument("not a digit");
  return c - '0';
}}
}}  // namespace
"""

# Per framework: the include line, how a check starts, and its five assertions.
FRAMEWORKS = {
    "runner": {
        "include": "#include <runner/runner.h>",
        "check": "RUNNER_TEST(check_{file}_{i}) {{",
        "body": ["RUNNER_EXPECT(value == {i});",
                 "RUNNER_EXPECT(text == \"item {i}\");",
                 "RUNNER_EXPECT(small);",
                 "RUNNER_EXPECT(ratio == runner::approx({i} / 3.0));",
                 "RUNNER_EXPECT_THROWS_AS(parse_digit('x'), std::invalid_argument);"],
    },
    "GoogleTest": {
        "include": "#include <gtest/gtest.h>",
        "check": "TEST(Suite{file}, check_{i}) {{",
        "body": ["EXPECT_EQ(value, {i});",
                 "EXPECT_EQ(text, \"item {i}\");",
                 "EXPECT_TRUE(small);",
                 "EXPECT_NEAR(ratio, {i} / 3.0, 1e-9);",
                 "EXPECT_THROW(parse_digit('x'), std::invalid_argument);"],
    },
    "doctest": {
        "include": "#include <doctest/doctest.h>",
        "check": "TEST_CASE(\"check_{file}_{i}\") {{",
        "body": ["CHECK(value == {i});",
                 "CHECK(text == \"item {i}\");",
                 "CHECK(small);",
                 "CHECK(ratio == doctest::Approx({i} / 3.0));",
                 "CHECK_THROWS_AS(parse_digit('x'), std::invalid_argument);"],
    },
}

MAINS = {
    "runner": None,  # the library's main
    "GoogleTest": None,  # gtest_main
    "doctest": "#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN\n#include <doctest/doctest.h>\n",
}


def realistic_file(framework, file_index=0):
    spec = FRAMEWORKS[framework]
    lines = [HELPERS.format(include=spec["include"])]
    for i in range(CHECKS):
        lines.append(spec["check"].format(file=file_index, i=i))
        lines.append(f"  int value = parse_digit('0' + {i} % 10) + {i} / 10 * 10;")
        lines.append("  std::string text = \"item \" + std::to_string(value);")
        lines.append("  bool small = value < 1000;")
        lines.append("  double ratio = value / 3.0;")
        lines.extend("  " + a.format(i=i) for a in spec["body"])
        lines.append("}\n")
    return "\n".join(lines)


def available(frameworks_root):
    """The frameworks whose header is found: {name: extra compiler flags}."""
    found = {"runner": [f"-I{frameworks_root['runner_include']}"]}
    for name, header in (("GoogleTest", "gtest/gtest.h"), ("doctest", "doctest/doctest.h")):
        probe = subprocess.run(["g++", "-std=c++20", "-x", "c++", "-fsyntax-only", "-"],
                               input=f"#include <{header}>\n", text=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if probe.returncode == 0:
            found[name] = []
    return found


def cpu_of(cmd):
    """CPU seconds (user + system) of one command and everything it waited for."""
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    err = proc.stderr.read().decode()
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{' '.join(cmd)} failed:\n{err}")
    return usage.ru_utime + usage.ru_stime


def compiler(name):
    return shutil.which(name) or shutil.which(name + "-14") or name


def measure(sides, rounds, work):
    """sides: {side: {"flags": [...], "link": [...] or None}}. Returns {row: {side: value}}."""
    work.mkdir(parents=True, exist_ok=True)
    sources = {}
    for side in sides:
        framework = sides[side]["framework"]
        folder = work / side.replace(" ", "_")
        folder.mkdir(exist_ok=True)
        (folder / "alone.cpp").write_text(FRAMEWORKS[framework]["include"] + "\n")
        files = []
        for f in range(FILES):
            path = folder / f"checks_{f}.cpp"
            path.write_text(realistic_file(framework, f))
            files.append(path)
        sources[side] = (folder, files)
    samples = {}

    def add(row, side, value):
        samples.setdefault(row, {}).setdefault(side, []).append(value)

    for _ in range(rounds):
        for side, spec in sides.items():
            folder, files = sources[side]
            flags = ["-std=c++20", *spec["flags"]]
            add("header alone, g++ -O0 -g", side,
                cpu_of([compiler("g++"), *flags, "-O0", "-g", "-c", str(folder / "alone.cpp"),
                        "-o", str(folder / "alone.o")]))
            lines = subprocess.run([compiler("g++"), *flags, "-E", str(folder / "alone.cpp")],
                                   capture_output=True, text=True, check=True).stdout.count("\n")
            samples.setdefault("preprocessed lines of the header", {})[side] = [lines]
            for title, cxx, options in SETTINGS:
                add(f"one file, {title}", side,
                    cpu_of([compiler(cxx), *flags, *options, "-c", str(files[0]),
                            "-o", str(folder / "one.o")]))
        # The ten-file program: compiled -O0 -g and linked.
        for side, spec in sides.items():
            if spec["link"] is None:
                continue
            folder, files = sources[side]
            flags = ["-std=c++20", *spec["flags"]]
            total = 0.0
            objects = []
            for path in files:
                obj = path.with_suffix(".o")
                total += cpu_of([compiler("g++"), *flags, "-O0", "-g", "-c", str(path), "-o",
                                 str(obj)])
                objects.append(str(obj))
            program = folder / "suite"
            total += cpu_of([compiler("g++"), *objects, *spec["link"], "-o", str(program)])
            add(f"{FILES} files, whole build, g++ -O0 -g", side, total)
    results = {row: {side: statistics.median(v) for side, v in by_side.items()}
               for row, by_side in samples.items()}
    for side, spec in sides.items():
        if spec["link"] is None:
            continue
        folder, _ = sources[side]
        program = folder / "suite"
        stripped = folder / "suite.stripped"
        subprocess.run(["strip", "-o", str(stripped), str(program)], check=True)
        results.setdefault(f"stripped binary of the {FILES} files, bytes", {})[side] = \
            stripped.stat().st_size
        symbols = subprocess.run(["nm", "-D", "--defined-only", str(program)],
                                 capture_output=True, text=True, check=True).stdout
        results.setdefault("dynamic symbols exported by that binary", {})[side] = \
            len(symbols.splitlines())
        # The program must run its 1,000 checks and pass.
        run = subprocess.run([str(program)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if run.returncode != 0:
            raise SystemExit(f"{program} failed: {run.stderr.decode()[-2000:]}")
    return results


def sides_for(root, build, before=None):
    """The sides to measure: this runner (headers of the tree, library of `build`), an earlier
    runner when `before` holds its include/ folder (compile rows only), and the peers that are
    installed."""
    found = available({"runner_include": root / "runner" / "include"})
    lib = build / "runner"
    sides = {"runner": {"framework": "runner", "flags": found["runner"],
                        "link": [str(lib / "librunner_main.a"), str(lib / "librunner.a"),
                                 *linked_flags(build), "-pthread", "-ldl"]}}
    if before is not None:
        sides["runner before"] = {"framework": "runner", "flags": [f"-I{before / 'include'}"],
                                  "link": None}
    if "GoogleTest" in found:
        sides["GoogleTest"] = {"framework": "GoogleTest", "flags": [],
                               "link": ["-lgtest_main", "-lgtest", "-pthread"]}
    if "doctest" in found:
        main = build / "bench" / "compile_cost_doctest_main.o"
        main.parent.mkdir(parents=True, exist_ok=True)
        with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as source:
            source.write(MAINS["doctest"])
        # The framework's own code is built optimised, as a library would be.
        subprocess.run([compiler("g++"), "-std=c++20", "-O2", "-c", source.name, "-o", str(main)],
                       check=True)
        os.unlink(source.name)
        sides["doctest"] = {"framework": "doctest", "flags": [], "link": [str(main)]}
    return sides


def linked_flags(build):
    """What the runner package asks its consumers to link with (from the installed pkg-config
    text of this build, when there is one)."""
    pc = build / "runner.pc"
    if pc.exists():
        for line in pc.read_text().splitlines():
            if line.startswith("Libs:"):
                return [w for w in line.split()[1:] if not w.startswith(("-L", "-l"))]
    return []

"""Options, the build, the scratch directory, and the sections in order."""

import argparse
import contextlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from . import manyfiles, sections
from .common import DEFAULT_BUILD_DIR, REPO_DIR, BenchError, Bench, read_tool_table
from .report import note
from .runner import BASELINE, become_subreaper, command_text
from .targets import Scoreboard

SECTION_FUNCTIONS = {
    "startup": sections.section_startup,
    "files": sections.section_files,
    "smallfiles": manyfiles.section_smallfiles,
    "patterns": manyfiles.section_patterns,
    "manyfiles": manyfiles.section_manyfiles,
    "stdin": sections.section_stdin,
    "smoke": sections.section_smoke,
}
SECTIONS = tuple(SECTION_FUNCTIONS)
# The programs of the build directory that each section runs besides polysum.
SECTION_PROGRAMS = {"startup": ("startup_floor",), "manyfiles": ("floor",),
                    "smoke": ("microbench",)}

# Sizes and repetitions: name, full run, --quick run, meaning.
SETTINGS = (
    ("startup_runs", 300, 100, "paired start-up runs"),
    ("file_mib", 256, 128, "size of the cached file in MiB"),
    ("file_runs", 5, 5, "paired runs per file comparison"),
    ("small_files", 10_000, 10_000, "number of 1 KiB files"),
    ("small_runs", 20, 10, "paired runs over the small files"),
    ("dir_entries", 100_000, 10_000, "entries in the directory for pattern expansion"),
    ("many_files", 1_000_000, 100_000, "empty files in one directory for manyfiles"),
    ("many_runs", 3, 3, "paired runs over the empty files"),
    ("spread_files", 10_000, 10_000, "1 KiB files in 100 folders for manyfiles"),
    ("stdin_mib", 1024, 128, "size of the standard-input throughput inputs in MiB"),
    ("stdin_runs", 3, 3, "paired runs per standard-input comparison"),
    ("stream_mib", 4096, 256, "size of the streams and sparse file for peak memory in MiB"),
    ("speed_seconds", 1, 1, "seconds per in-memory speed measurement"),
)


def absolute_path(text: str) -> Path:
    # The benchmarks run in the scratch directory.
    return Path(text).resolve()


def parse_arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        description="Measures polysum against coreutils and openssl; see bench/README.md.")
    parser.add_argument("sections", nargs="*", metavar="SECTION",
                        help=f"sections to run, in this order: {' '.join(SECTIONS)} (default: all)")
    parser.add_argument("--quick", action="store_true",
                        help="small sizes and few runs: about three minutes")
    for name, full, quick, meaning in SETTINGS:
        parser.add_argument(f"--{name.replace('_', '-')}", type=type(full), metavar="N",
                            help=f"{meaning} (default {full}, quick {quick})")
    parser.add_argument("--build-dir", type=absolute_path, default=DEFAULT_BUILD_DIR,
                        help="where polysum, polysum_microbench and the floors are built "
                             "(default %(default)s)")
    parser.add_argument("--skip-build", action="store_true",
                        help="use the programs already in the build directory")
    parser.add_argument("--polysum", type=absolute_path, metavar="PROGRAM",
                        help="the polysum to time, such as a build for another instruction "
                             "set (default: the one in the build directory)")
    parser.add_argument("--openssl", type=absolute_path, metavar="PROGRAM",
                        help="the openssl whose dgst and speed are the peers (default: the "
                             "one on PATH)")
    parser.add_argument("--tools", type=lambda text: text.split(","), metavar="NAME,...",
                        help="the tools that files races (default: every tool)")
    parser.add_argument("--no-coreutils", action="store_true",
                        help="race no coreutils in files, as for a polysum built for another "
                             "instruction set than coreutils")
    parser.add_argument("--baseline", type=absolute_path, metavar="PROGRAM",
                        help="another polysum (an earlier build) to time beside this one in "
                             "every race that runs polysum")
    parser.add_argument("--scratch-dir", type=absolute_path,
                        help="where to make the temporary directory (default: the system's, "
                             "unless it is in memory, then the build directory)")
    args = parser.parse_args()
    unknown = set(args.sections) - set(SECTIONS)
    if unknown:
        parser.error(f"unknown section {', '.join(sorted(unknown))} (known: {' '.join(SECTIONS)})")
    known_tools = [tool.name for tool in read_tool_table()]
    unknown = set(args.tools or []) - set(known_tools)
    if unknown:
        parser.error(f"unknown tool {', '.join(sorted(unknown))} (known: {' '.join(known_tools)})")
    for name, full, quick, _ in SETTINGS:
        if getattr(args, name) is None:
            setattr(args, name, quick if args.quick else full)
    args.sections = [section for section in SECTIONS if section in args.sections] or list(SECTIONS)
    return args


def build(build_dir: Path) -> None:
    if not (build_dir / "build.ninja").exists():
        if build_dir != DEFAULT_BUILD_DIR:
            raise BenchError(f"{build_dir} is not configured; configure it or leave out "
                             "--build-dir")
        run_quietly(["cmake", "--preset", "default"])
    run_quietly(["cmake", "--build", build_dir, "--target", "polysum", "polysum_microbench",
                 "polysum_floor", "polysum_startup_floor"])


def run_quietly(argv: list) -> None:
    """Runs ARGV in the repository and shows its output only if it fails."""
    done = subprocess.run(argv, cwd=REPO_DIR, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, check=False)
    if done.returncode != 0:
        raise BenchError(f"{command_text(argv)} failed:\n{done.stdout}")


def filesystem_type(path: Path) -> str:
    """The type of the file system that holds PATH, from the longest mount point above it."""
    best_mount, best_type = "", ""
    for line in Path("/proc/self/mounts").read_text().splitlines():
        _, mount_point, fs_type, *_ = line.split()
        mount_point = re.sub(r"\\(\d{3})", lambda m: chr(int(m.group(1), 8)), mount_point)
        mount = Path(mount_point)
        if (mount == path or mount in path.parents) and len(mount_point) > len(best_mount):
            best_mount, best_type = mount_point, fs_type
    return best_type


def scratch_parent(args: argparse.Namespace) -> Path:
    """The inputs run to gigabytes: keep them out of a file system in memory."""
    if args.scratch_dir:
        return args.scratch_dir
    system = Path(tempfile.gettempdir()).resolve()
    return args.build_dir if filesystem_type(system) in ("tmpfs", "ramfs") else system


def check_commands(openssl: Path | None) -> None:
    if openssl and not os.access(openssl, os.X_OK):
        raise BenchError(f"{openssl} is not a program")
    commands = ("valgrind", "cmake", *(() if openssl else ("openssl",)))
    missing = [command for command in commands if not shutil.which(command)]
    if missing:
        raise BenchError(f"missing commands; install with: apt-get install {' '.join(missing)}")


def describe_machine(bench: Bench, scratch: str) -> None:
    commit = subprocess.run(["git", "-C", REPO_DIR, "log", "-1", "--format=%h %s"],
                            capture_output=True, text=True, check=False).stdout.strip()
    library = subprocess.run([bench.openssl, "version"], capture_output=True, text=True,
                             check=True).stdout.strip()
    load = " ".join(Path("/proc/loadavg").read_text().split()[:3])
    print(f"polysum: {bench.polysum} ({commit or '?'})")
    if bench.baseline:
        print(f"baseline: {bench.baseline}")
    print(f"library: {library}; cores: {os.cpu_count()}; load: {load}")
    print(f"scratch: {scratch}", flush=True)


def main() -> int:
    args = parse_arguments()
    # So that the scratch directory goes when the run is stopped.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    try:
        check_commands(args.openssl)
        if not args.skip_build:
            build(args.build_dir)
        bench = Bench(args, args.polysum or args.build_dir / "polysum",
                      args.build_dir / "bench" / "polysum_microbench",
                      args.build_dir / "bench" / "polysum_floor",
                      args.build_dir / "bench" / "polysum_startup_floor", read_tool_table(),
                      Scoreboard(), str(args.openssl or "openssl"), args.baseline)
        needed = {name for section in args.sections for name in SECTION_PROGRAMS.get(section, ())}
        for program in (bench.polysum, *(getattr(bench, name) for name in sorted(needed)),
                        *([bench.baseline] * bool(bench.baseline))):
            if not os.access(program, os.X_OK):
                raise BenchError(f"{program} is missing; build it or leave --skip-build out")
        if bench.baseline:
            BASELINE[str(bench.polysum)] = str(bench.baseline)
        become_subreaper()
        # Scratch paths are relative to the scratch directory: 10,000 names must fit on
        # one command line.
        with tempfile.TemporaryDirectory(prefix="polysum-bench.",
                                         dir=scratch_parent(args)) as scratch, \
                contextlib.chdir(scratch):
            describe_machine(bench, scratch)
            for section in args.sections:
                started = time.monotonic()
                SECTION_FUNCTIONS[section](bench)
                note(f"({section}: {time.monotonic() - started:.0f} s)")
        bench.scoreboard.print_summary()
    except (BenchError, OSError, subprocess.CalledProcessError) as error:
        print(f"run_benchmarks.py: {error}", file=sys.stderr)
        return 1
    return 1 if bench.scoreboard.loud_misses else 0

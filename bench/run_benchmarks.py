#!/usr/bin/env python3
"""Measures polysum against its peers and prints the figures side by side, each held to
its target.

Usage: bench/run_benchmarks.py [--quick] [options] [SECTION...]

Every comparison runs polysum and its peers in turn, round after round (A B A B ...), so
that a change in the load of the shared machine weighs on all of them alike. A ratio is
polysum's time over the peer's: the median of the per-round ratios, not the ratio of the
medians. See bench/README.md.
"""

import argparse
import base64
import contextlib
import ctypes
import dataclasses
import hashlib
import json
import operator
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO_DIR = Path(__file__).resolve().parent.parent
TOOL_TABLE = REPO_DIR / "digest" / "tool_table.txt"
DEFAULT_BUILD_DIR = REPO_DIR / "build" / "default"
MIB = 1024 * 1024
SECTIONS = ("startup", "files", "smallfiles", "patterns", "stdin", "smoke")

# Sizes and repetitions: name, full run, --quick run, meaning.
SETTINGS = (
    ("startup_runs", 300, 100, "paired start-up runs"),
    ("file_mib", 256, 128, "size of the cached file in MiB"),
    ("file_runs", 5, 5, "paired runs per file comparison"),
    ("small_files", 10_000, 10_000, "number of 1 KiB files"),
    ("small_runs", 20, 10, "paired runs over the small files"),
    ("dir_entries", 100_000, 10_000, "entries in the directory for pattern expansion"),
    ("stdin_mib", 1024, 128, "size of the standard-input throughput inputs in MiB"),
    ("stdin_runs", 3, 3, "paired runs per standard-input comparison"),
    ("stream_mib", 4096, 256, "size of the streams and sparse file for peak memory in MiB"),
    ("speed_seconds", 1, 1, "seconds per in-memory speed measurement"),
)

# Standard input throughput covers every tool, or in a quick run these algorithms.
QUICK_STDIN_ALGORITHMS = ("Md5", "Sha256", "Sha3_256")

# Eight spaces, tab, line feed, U+00A0, U+3000, U+2003, fourteen spaces: white space that
# the trimmer must decode as it does on text. 32 bytes, so it tiles a MiB without cutting
# a character.
WHITE_SPACE_UNIT = b"        \t\n\xc2\xa0\xe3\x80\x80\xe2\x80\x83              "

DIGEST_PATTERN = re.compile(rb"\b[0-9a-f]{32,128}\b")
PR_SET_CHILD_SUBREAPER = 36


class BenchError(Exception):
    """A failure that stops the benchmarks: a missing tool, a failed run, a wrong digest."""


@dataclasses.dataclass(frozen=True)
class Target:
    """What a figure is held to: `value relation limit`, and optionally a stretch limit."""

    relation: str
    limit: float
    stretch: float | None = None
    loud: bool = False  # a miss means something is broken, not merely slow

    def describe(self) -> str:
        stretch = f" (stretch {self.stretch:g})" if self.stretch is not None else ""
        return f"{self.relation} {self.limit:g}{stretch}"


RELATIONS = {"<=": operator.le, "<": operator.lt, ">=": operator.ge}

# Time ratios are polysum over the peer: below 1, polysum is faster.
TARGETS = {
    "startup time": Target("<=", 0.95, stretch=0.85),
    "startup instructions": Target("<=", 300_000),
    # 3% is the noise of this machine between paired runs.
    "file time": Target("<=", 1.03),
    "file memory growth KiB": Target("<=", 1024),
    "small files time": Target("<=", 0.70),
    "stream peak KiB": Target("<", 16 * 1024),
    "share of ceiling": Target(">=", 0.50, loud=True),
}


class Scoreboard:
    """Judges figures against TARGETS and keeps every verdict for the summary."""

    def __init__(self) -> None:
        self.results: list[tuple[str, str, str]] = []
        self.loud_misses: list[str] = []

    def judge(self, target_name: str, subject: str, value: float) -> str:
        target = TARGETS[target_name]
        relation = RELATIONS[target.relation]
        verdict = "PASS" if relation(value, target.limit) else "MISS"
        if target.stretch is not None:
            verdict += " (stretch PASS)" if relation(value, target.stretch) else " (stretch MISS)"
        self.results.append((target_name, subject, verdict))
        if verdict.startswith("MISS") and target.loud:
            self.loud_misses.append(subject)
        return verdict

    def print_summary(self) -> None:
        misses = [f"{name}: {subject}" for name, subject, verdict in self.results
                  if verdict.startswith("MISS")]
        heading(f"Targets: {len(self.results) - len(misses)} PASS, {len(misses)} MISS")
        for miss in misses:
            note(f"MISS {miss}")


@dataclasses.dataclass(frozen=True)
class Tool:
    """The first two columns of a row of digest/tool_table.txt."""

    name: str
    algorithm: str  # an enumerator of polysum's Algorithm without its "k", e.g. Sha3_256

    @property
    def openssl_name(self) -> str:
        return self.algorithm.lower().replace("_", "-")

    @property
    def hashlib_name(self) -> str:
        return self.algorithm.lower()


def read_tool_table() -> list[Tool]:
    tools = []
    for line in TOOL_TABLE.read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.lstrip().startswith("#"):
            name, algorithm, _ = line.split()
            tools.append(Tool(name, algorithm))
    return tools


def coreutils_peer(tool: Tool) -> list[str] | None:
    """The coreutils program for the tool's algorithm, if installed: /usr/bin may as well
    hold an installed polysum under the same name."""
    path = Path("/usr/bin") / tool.name
    if not path.is_file():
        return None
    version = subprocess.run([path, "--version"], capture_output=True, check=False).stdout
    return [str(path)] if b"coreutils" in version else None


@dataclasses.dataclass(frozen=True)
class Stream:
    """Bytes for standard input: HEAD, BLOCK repeated COUNT times, TAIL. Written to a pipe
    as the reader takes them, so that gigabytes need neither memory nor disk."""

    block: bytes
    count: int
    head: bytes = b""
    tail: bytes = b""

    def parts(self):
        yield self.head
        for _ in range(self.count):
            yield self.block
        yield self.tail

    def write_to(self, fd: int) -> None:
        for part in self.parts():
            view = memoryview(part)
            while view:
                view = view[os.write(fd, view):]

    def hexdigest(self, tool: Tool) -> str:
        digest = hashlib.new(tool.hashlib_name)
        for part in self.parts():
            digest.update(part)
        return digest.hexdigest()


# Both blocks start and end with a byte that is not white space, so that trimming leaves
# any repetition of them whole and polysum digests the same bytes as its peers.
def text_block() -> bytes:
    """1 MiB of base64 lines of random bytes."""
    return base64.encodebytes(os.urandom(MIB))[: MIB - 1] + b"."


def random_block() -> bytes:
    """1 MiB of random bytes: mostly invalid UTF-8, the hardest input for the trimmer."""
    return b"x" + os.urandom(MIB - 2) + b"x"


BLOCKS = {"text": text_block, "random": random_block}


@dataclasses.dataclass(frozen=True)
class Run:
    seconds: float  # wall time
    cpu_seconds: float  # user and system time
    peak_kib: int  # peak resident set


# A child's peak resident set starts at the size of the process that forked it, so a
# child of this interpreter never shows less than the interpreter. For memory a small
# shell forks the program and exits at once; this process, a subreaper, adopts the
# program and reaps it, and wait4 then reports the program's own peak.
ADOPTING_LAUNCHER = ("/bin/sh", "-c", '"$@" <&3 3<&- &', "sh")


def become_subreaper() -> None:
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise BenchError(f"prctl(PR_SET_CHILD_SUBREAPER): {os.strerror(ctypes.get_errno())}")


def command_text(argv: list) -> str:
    """ARGV for a message, cut short: some name 10,000 files."""
    return " ".join(map(str, argv[:4])) + (" ..." if len(argv) > 4 else "")


def run(argv: list, stdin: Path | Stream | None = None, stdout: Path | None = None,
        adopted: bool = False) -> Run:
    """Runs ARGV once with standard input from a file, a Stream or /dev/null and standard
    output to a file or /dev/null. ADOPTED: through the launcher, for a true peak."""
    argv = [str(arg) for arg in argv]
    if isinstance(stdin, Stream):
        input_fd, feed_fd = os.pipe()
    else:
        input_fd, feed_fd = os.open(stdin or os.devnull, os.O_RDONLY), None
    output_fd = os.open(stdout or os.devnull, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    started = time.perf_counter()
    try:
        if adopted:
            pid = os.posix_spawn(ADOPTING_LAUNCHER[0], [*ADOPTING_LAUNCHER, *argv], os.environ,
                                 file_actions=[(os.POSIX_SPAWN_DUP2, input_fd, 3),
                                               (os.POSIX_SPAWN_DUP2, output_fd, 1)])
        else:
            pid = os.posix_spawnp(argv[0], argv, os.environ,
                                  file_actions=[(os.POSIX_SPAWN_DUP2, input_fd, 0),
                                                (os.POSIX_SPAWN_DUP2, output_fd, 1)])
    finally:
        os.close(input_fd)
        os.close(output_fd)
    if feed_fd is not None:
        try:
            stdin.write_to(feed_fd)
        except BrokenPipeError as error:
            raise BenchError(f"{command_text(argv)} stopped reading its input") from error
        finally:
            os.close(feed_fd)
    if adopted:
        os.waitpid(pid, 0)
        pid = -1  # the launcher is gone; its one child is now ours
    _, status, usage = os.wait4(pid, 0)
    seconds = time.perf_counter() - started
    exit_code = os.waitstatus_to_exitcode(status)
    if exit_code != 0:
        raise BenchError(f"{command_text(argv)} failed with status {exit_code}")
    return Run(seconds, usage.ru_utime + usage.ru_stime, usage.ru_maxrss)


def digests_in(output: Path) -> list[str]:
    return [digest.decode() for digest in DIGEST_PATTERN.findall(output.read_bytes())]


def printed_digests(argv: list, stdin) -> list[str]:
    output = Path("output.txt")
    run(argv, stdin, stdout=output)
    return digests_in(output)


def check_digests(commands: list[list], stdin, expected: list[str] | None) -> None:
    """Runs each command once and compares the digests printed: polysum's with EXPECTED,
    or else with every peer's. A polysum that printed nothing would win every race."""
    ours = printed_digests(commands[0], stdin)
    if expected is not None:
        references = [("this script", expected)]
    else:
        references = [(command_text(peer), printed_digests(peer, stdin)) for peer in commands[1:]]
    for source, reference in references:
        if not ours or ours != reference:
            raise BenchError(f"{command_text(commands[0])} printed {ours[:1]}..., not "
                             f"{reference[:1]}... as computed by {source}")


@dataclasses.dataclass(frozen=True)
class Versus:
    seconds: float  # the peer's median time
    ratio: float  # the median of the per-round ratios polysum / peer


@dataclasses.dataclass(frozen=True)
class Race:
    seconds: float  # polysum's median time
    peers: list[Versus]


def race(ours: list, peers: list[list], rounds: int, stdin=None, expected=None,
         warm_up: int = 1) -> Race:
    """Runs OURS and each of PEERS in turn, ROUNDS times, after WARM_UP rounds of which the
    first checks the digests."""
    commands = [ours, *peers]
    check_digests(commands, stdin, expected)
    for _ in range(warm_up - 1):
        for argv in commands:
            run(argv, stdin)
    times = [[] for _ in commands]
    for _ in range(rounds):
        for column, argv in enumerate(commands):
            times[column].append(run(argv, stdin).seconds)
    ours_times = times[0]
    return Race(statistics.median(ours_times),
                [Versus(statistics.median(peer_times),
                        statistics.median(map(operator.truediv, ours_times, peer_times)))
                 for peer_times in times[1:]])


def instruction_count(argv: list) -> int:
    log = Path("callgrind.log")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                    f"--log-file={log}", *argv], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, check=True)
    found = re.search(r"Collected : (\d+)", log.read_text())
    if not found:
        raise BenchError(f"no instruction count from callgrind for {argv}")
    return int(found.group(1))


def openssl_speed_mib(name: str, seconds: int) -> float:
    """The library's speed on 8 KiB blocks in memory, per CPU second: the median of three
    short measurements, as one long one is thrown off by a burst of load."""
    samples = []
    for _ in range(3):
        output = subprocess.run(["openssl", "speed", "-evp", name, "-bytes", "8192",
                                 "-seconds", str(seconds)],
                                capture_output=True, text=True, check=True).stdout
        found = re.search(rf"^{re.escape(name)}\s+([\d.]+)k$", output, re.MULTILINE)
        if not found:
            raise BenchError(f"no figure from openssl speed -evp {name}")
        samples.append(float(found.group(1)) * 1000 / MIB)
    return statistics.median(samples)


def microbench_mib(microbench: Path, tool: Tool, seconds: int) -> float:
    """The digest class's speed in 8 KiB updates, per CPU second (median of three)."""
    output = subprocess.run([microbench, f"--benchmark_filter=^Digest8KiBUpdates/{tool.name}$",
                             "--benchmark_format=json", f"--benchmark_min_time={seconds}",
                             "--benchmark_repetitions=3",
                             "--benchmark_report_aggregates_only=true"],
                            capture_output=True, text=True, check=True).stdout
    for benchmark in json.loads(output)["benchmarks"]:
        if benchmark.get("aggregate_name") == "median":
            return benchmark["bytes_per_second"] / MIB
    raise BenchError(f"no median from {microbench} for {tool.name}")


# Output.

def heading(title: str) -> None:
    # The load average: figures taken under load are noisier.
    load = Path("/proc/loadavg").read_text().split()[0]
    print(f"\n== {title} ==  [load {load}]", flush=True)


def note(text: str) -> None:
    print(f"   {text}", flush=True)


class Table:
    """Prints rows as they come: the first column to the left, the others to the right,
    then the verdict, if the table has one, unpadded."""

    def __init__(self, *headers: str, verdict: str | None = None, first_width: int = 12) -> None:
        self.widths = [max(first_width, len(headers[0]))] + [max(9, len(h)) for h in headers[1:]]
        self.row(*headers, *([verdict] if verdict else []))

    def row(self, *cells) -> None:
        cells = [str(cell) for cell in cells]
        line = [cells[0].ljust(self.widths[0])]
        line += [cell.rjust(width) for cell, width in zip(cells[1:], self.widths[1:])]
        print("  ".join(line + cells[len(self.widths):]).rstrip(), flush=True)


def ms(seconds: float) -> str:
    return f"{seconds * 1000:.2f}"


def ratio(value: float) -> str:
    return f"{value:.2f}"


def mib_per_second(mib: float, seconds: float) -> str:
    return f"{mib / seconds:.0f}"


# Sections.

@dataclasses.dataclass
class Bench:
    settings: argparse.Namespace
    polysum: Path
    microbench: Path
    tools: list[Tool]
    scoreboard: Scoreboard
    inputs: dict = dataclasses.field(default_factory=dict)

    def tool(self, algorithm: str) -> Tool:
        return next(tool for tool in self.tools if tool.algorithm == algorithm)

    def coreutils(self, algorithm: str) -> list[str]:
        peer = coreutils_peer(self.tool(algorithm))
        if peer is None:
            raise BenchError(f"coreutils {self.tool(algorithm).name} is not in /usr/bin")
        return peer

    def input(self, kind: str, mib: int) -> tuple[Path, Stream]:
        """A file of MIB MiB of a kind in BLOCKS, written once (which leaves it cached), and
        the stream of the same bytes."""
        if (kind, mib) not in self.inputs:
            stream = Stream(BLOCKS[kind](), mib)
            path = Path(f"{kind}-{mib}.bin")
            with path.open("wb") as file:
                for part in stream.parts():
                    file.write(part)
            self.inputs[kind, mib] = path, stream
        return self.inputs[kind, mib]

    def judge(self, target_name: str, subject: str, value: float) -> str:
        return self.scoreboard.judge(target_name, subject, value)


def spawn_floor_seconds(runs: int) -> float:
    """Median time to start and reap /bin/true: part of every start-up figure."""
    return statistics.median(run(["/bin/true"]).seconds for _ in range(runs))


def section_startup(bench: Bench) -> None:
    runs = bench.settings.startup_runs
    target = TARGETS["startup time"].describe()
    heading(f"Start-up, empty standard input ({runs} paired runs)")
    peer = bench.coreutils("Sha256")
    links = Path("links")
    links.mkdir(exist_ok=True)
    invoked = []
    table = Table("polysum as", "polysum ms", "coreutils ms", "ratio", verdict=f"target {target}")
    for algorithm in ("Sha256", "Sha3_256"):
        tool = bench.tool(algorithm)
        link = links / tool.name
        link.symlink_to(bench.polysum)
        invoked.append((tool, link))
        result = race([link], [peer], runs, warm_up=10,
                      expected=[hashlib.new(tool.hashlib_name, b"").hexdigest()])
        versus = result.peers[0]
        table.row(tool.name, ms(result.seconds), ms(versus.seconds), ratio(versus.ratio),
                  bench.judge("startup time", f"polysum as {tool.name}", versus.ratio))
    note(f"coreutils: {peer[0]}; ratio: median of the per-pair ratios polysum / coreutils.")
    note(f"Starting and reaping /bin/true takes {ms(spawn_floor_seconds(runs // 3))} ms here,"
         " in every figure above.")

    target = TARGETS["startup instructions"].describe()
    heading("Start-up instructions, empty standard input (valgrind --tool=callgrind)")
    theirs = instruction_count(peer)
    table = Table("command", "instructions", "vs coreutils", verdict=f"target {target}",
                  first_width=22)
    for tool, link in invoked:
        ours = instruction_count([link])
        table.row(f"polysum as {tool.name}", ours, ratio(ours / theirs),
                  bench.judge("startup instructions", f"polysum as {tool.name}", ours))
    table.row(f"coreutils {Path(peer[0]).name}", theirs, "")


def section_files(bench: Bench) -> None:
    mib, runs = bench.settings.file_mib, bench.settings.file_runs
    data, _ = bench.input("random", mib)
    heading(f"Files, one cached file of {mib} MiB ({runs} paired runs)")
    table = Table("tool", "polysum MiB/s", "dgst MiB/s", "coreutils MiB/s", "vs dgst",
                  "vs coreutils", verdict=f"target {TARGETS['file time'].describe()}")
    for tool in bench.tools:
        peers = {"openssl dgst": ["openssl", "dgst", f"-{tool.openssl_name}", data]}
        coreutils = coreutils_peer(tool)
        if coreutils:
            peers["coreutils"] = [*coreutils, data]
        result = race([bench.polysum, tool.name, data], list(peers.values()), runs)
        cells = [mib_per_second(mib, versus.seconds) for versus in result.peers]
        ratios = [ratio(versus.ratio) for versus in result.peers]
        misses = [name for name, versus in zip(peers, result.peers)
                  if bench.judge("file time", f"{tool.name} vs {name}", versus.ratio) != "PASS"]
        verdict = f"MISS vs {', '.join(misses)}" if misses else "PASS"
        table.row(tool.name, mib_per_second(mib, result.seconds), *pad(cells, 2), *pad(ratios, 2),
                  verdict)
    note("ratios: median of the per-round time ratios polysum / peer; below 1 polysum is faster.")
    file_memory(bench)


def pad(cells: list[str], width: int) -> list[str]:
    return cells + ["-"] * (width - len(cells))


def file_memory(bench: Bench) -> None:
    mib = bench.settings.stream_mib
    tool = bench.tool("Sha256")
    sparse, small = Path("sparse.bin"), Path("small.bin")
    with sparse.open("wb") as file:
        file.truncate(mib * MIB)
    small.write_bytes(os.urandom(1024))
    heading(f"Files: peak memory, a sparse file of {mib} MiB against 1 KiB (polysum {tool.name})")
    big_run = run([bench.polysum, tool.name, sparse], adopted=True)
    small_run = run([bench.polysum, tool.name, small], adopted=True)
    growth = big_run.peak_kib - small_run.peak_kib
    verdict = bench.judge("file memory growth KiB", "sparse file", growth)
    target = TARGETS["file memory growth KiB"].describe()
    table = Table("file", "MiB/s", "peak KiB", first_width=18)
    table.row(f"{mib} MiB (sparse)", mib_per_second(mib, big_run.seconds), big_run.peak_kib)
    table.row("1 KiB", "-", small_run.peak_kib)
    note(f"growth: {growth} KiB (target {target} KiB): {verdict}")


def fill_directory(directory: Path, count: int, prefix: str, content) -> Path:
    """Makes `directory` with `count` files named prefix and a number, each holding
    `content()`, unless an earlier section made it already."""
    if not directory.exists():
        directory.mkdir()
        for index in range(count):
            (directory / f"{prefix}{index:07d}").write_bytes(content())
    return directory


def section_smallfiles(bench: Bench) -> None:
    count, runs = bench.settings.small_files, bench.settings.small_runs
    tool = bench.tool("Sha256")
    directory = fill_directory(Path("small"), count, "f", lambda: os.urandom(1024))
    names = sorted(str(path) for path in directory.iterdir())
    heading(f"Many small files: {count} files of 1 KiB, {tool.name} ({runs} paired runs)")
    pattern = [bench.polysum, tool.name, f"{directory}/*"]
    listed = [[*bench.coreutils("Sha256"), *names], [bench.polysum, tool.name, *names]]
    result = race(pattern, listed, runs)
    coreutils, polysum_listed = result.peers
    target = TARGETS["small files time"].describe()
    table = Table("command", "median ms", "pattern / this", verdict=f"target {target}",
                  first_width=34)
    table.row(f"polysum {tool.name} '{directory}/*'", ms(result.seconds), "")
    table.row(f"coreutils {tool.name} NAMES...", ms(coreutils.seconds), ratio(coreutils.ratio),
              bench.judge("small files time", f"{count} small files", coreutils.ratio))
    table.row(f"polysum {tool.name} NAMES...", ms(polysum_listed.seconds),
              ratio(polysum_listed.ratio))
    note("NAMES...: the pattern's matches as arguments, sorted as polysum sorts them.")


def section_patterns(bench: Bench) -> None:
    count, runs = bench.settings.dir_entries, bench.settings.file_runs
    tool = bench.tool("Sha256")
    directory = fill_directory(Path("entries"), count, "e", lambda: b"")
    heading(f"Pattern expansion over a directory of {count} empty files (median of {runs} runs)")
    table = Table("pattern", "lines", "median ms", "peak KiB", first_width=36)
    # Every entry; the ten names ending in 0001 and one more character; none.
    for pattern in (f"{directory}/*", f"{directory}/*0001?", f"{directory}/x*"):
        argv = [bench.polysum, tool.name, pattern]
        output = Path("output-pattern.txt")
        peak = run(argv, stdout=output, adopted=True).peak_kib
        seconds = statistics.median(run(argv).seconds for _ in range(runs))
        lines = output.read_bytes().count(b"\n")
        table.row(f"polysum {tool.name} '{pattern}'", lines, ms(seconds), peak)


def section_stdin(bench: Bench) -> None:
    mib, runs = bench.settings.stdin_mib, bench.settings.stdin_runs
    text_file, text = bench.input("text", mib)
    binary_file, _ = bench.input("random", mib)
    heading(f"Standard input, {mib} MiB from a cached file and from a pipe ({runs} paired runs)")
    table = Table("tool", "input", "polysum MiB/s", "coreutils MiB/s", "ratio")
    tools = bench.tools
    if bench.settings.quick:
        tools = [bench.tool(algorithm) for algorithm in QUICK_STDIN_ALGORITHMS]
    for tool in tools:
        inputs = [("file", text_file), ("pipe", text)]
        if tool.algorithm == "Sha256":
            inputs.append(("binary", binary_file))
        peer = coreutils_peer(tool)
        # Without a peer to agree with, the digest is computed here.
        expected = None if peer else [text.hexdigest(tool)]
        for label, stdin in inputs:
            result = race([bench.polysum, tool.name], [peer] if peer else [], runs, stdin,
                          expected)
            theirs = [(mib_per_second(mib, v.seconds), ratio(v.ratio)) for v in result.peers]
            table.row(tool.name, label, mib_per_second(mib, result.seconds),
                      *(theirs[0] if theirs else ("-", "-")))
    note("file, pipe: base64 lines; binary: random bytes from a file, mostly invalid UTF-8.")
    note("ratio: median of the per-round time ratios polysum / coreutils.")
    stream_memory(bench)


def stream_memory(bench: Bench) -> None:
    mib = bench.settings.stream_mib
    tool = bench.tool("Sha256")
    blank = WHITE_SPACE_UNIT * (MIB // len(WHITE_SPACE_UNIT))
    streams = (
        ("content only (zero bytes)", Stream(bytes(MIB), mib)),
        ("white space only", Stream(blank, mib)),
        ("content, white space, content", Stream(blank, mib, b"x", b"y")),
        ("content, trailing white space", Stream(blank, mib, b"x")),
    )
    target = TARGETS["stream peak KiB"].describe()
    heading(f"Standard input, {mib} MiB through a pipe: peak memory (polysum {tool.name})")
    table = Table("input", "MiB/s", "peak KiB", verdict=f"target {target} KiB", first_width=30)
    output = Path("output.txt")
    for label, stream in streams:
        measured = run([bench.polysum, tool.name], stdin=stream, stdout=output, adopted=True)
        if len(digests_in(output)) != 1:
            raise BenchError(f"polysum {tool.name} printed no digest for: {label}")
        table.row(label, mib_per_second(mib, measured.seconds), measured.peak_kib,
                  bench.judge("stream peak KiB", f"{mib} MiB stream, {label}", measured.peak_kib))
    note("MiB/s includes this script writing the pipe; the memory is the point.")


def section_smoke(bench: Bench) -> None:
    mib, runs = bench.settings.file_mib, bench.settings.file_runs
    seconds = bench.settings.speed_seconds
    data, _ = bench.input("random", mib)
    sha256, sha3 = bench.tool("Sha256"), bench.tool("Sha3_256")
    heading(f"Smoke: polysum on a cached {mib} MiB file against in-memory ceilings, per CPU second")
    ceilings = (
        (sha256, f"openssl speed -evp {sha256.openssl_name}",
         openssl_speed_mib(sha256.openssl_name, seconds)),
        (sha3, f"polysum_microbench Digest8KiBUpdates/{sha3.name}",
         microbench_mib(bench.microbench, sha3, seconds)),
    )
    target = TARGETS["share of ceiling"].describe()
    table = Table("tool", "polysum MiB/s", "ceiling MiB/s", "share", verdict=f"target {target}")
    for tool, source, ceiling in ceilings:
        argv = [bench.polysum, tool.name, data]
        check_digests([argv, ["openssl", "dgst", f"-{tool.openssl_name}", data]], None, None)
        speed = statistics.median(mib / run(argv).cpu_seconds for _ in range(runs))
        verdict = bench.judge("share of ceiling", f"{tool.name} file speed", speed / ceiling)
        table.row(tool.name, f"{speed:.0f}", f"{ceiling:.0f}", ratio(speed / ceiling), verdict)
        if verdict == "MISS":
            warn_loudly(f"polysum {tool.name} runs at {speed / ceiling:.2f} of the in-memory "
                        "speed: has the library lost its CPU instructions, or polysum its buffer?")
    for tool, source, _ in ceilings:
        note(f"{tool.name} ceiling: {source}")
    note("Ceilings digest 8 KiB blocks in memory. They and polysum are timed in CPU seconds,")
    note("which the load of the shared machine does not stretch.")


def warn_loudly(message: str) -> None:
    bar = "!" * 78
    print(f"\n{bar}\n!!! MISS: {message}\n{bar}\n", file=sys.stderr, flush=True)


SECTION_FUNCTIONS = {
    "startup": section_startup,
    "files": section_files,
    "smallfiles": section_smallfiles,
    "patterns": section_patterns,
    "stdin": section_stdin,
    "smoke": section_smoke,
}


# Set-up.

def absolute_path(text: str) -> Path:
    # The benchmarks run in the scratch directory.
    return Path(text).resolve()


def parse_arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        description="Measures polysum against coreutils and openssl; see bench/README.md.")
    parser.add_argument("sections", nargs="*", metavar="SECTION",
                        help=f"sections to run, in this order: {' '.join(SECTIONS)} (default: all)")
    parser.add_argument("--quick", action="store_true",
                        help="small sizes and few runs: about two minutes")
    for name, full, quick, meaning in SETTINGS:
        parser.add_argument(f"--{name.replace('_', '-')}", type=type(full), metavar="N",
                            help=f"{meaning} (default {full}, quick {quick})")
    parser.add_argument("--build-dir", type=absolute_path, default=DEFAULT_BUILD_DIR,
                        help="where polysum and polysum_microbench are built (default %(default)s)")
    parser.add_argument("--skip-build", action="store_true",
                        help="use the programs already in the build directory")
    parser.add_argument("--scratch-dir", type=absolute_path,
                        help="where to make the temporary directory (default: the system's, "
                             "unless it is in memory, then the build directory)")
    args = parser.parse_args()
    unknown = set(args.sections) - set(SECTIONS)
    if unknown:
        parser.error(f"unknown section {', '.join(sorted(unknown))} (known: {' '.join(SECTIONS)})")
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
    run_quietly(["cmake", "--build", build_dir, "--target", "polysum", "polysum_microbench"])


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


def check_commands() -> None:
    missing = [command for command in ("openssl", "valgrind", "cmake") if not shutil.which(command)]
    if missing:
        raise BenchError(f"missing commands; install with: apt-get install {' '.join(missing)}")


def describe_machine(polysum: Path, scratch: str) -> None:
    commit = subprocess.run(["git", "-C", REPO_DIR, "log", "-1", "--format=%h %s"],
                            capture_output=True, text=True, check=False).stdout.strip()
    library = subprocess.run(["openssl", "version"], capture_output=True, text=True,
                             check=True).stdout.strip()
    load = " ".join(Path("/proc/loadavg").read_text().split()[:3])
    print(f"polysum: {polysum} ({commit or '?'})")
    print(f"library: {library}; cores: {os.cpu_count()}; load: {load}")
    print(f"scratch: {scratch}", flush=True)


def main() -> int:
    args = parse_arguments()
    # So that the scratch directory goes when the run is stopped.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    try:
        check_commands()
        if not args.skip_build:
            build(args.build_dir)
        bench = Bench(args, args.build_dir / "polysum",
                      args.build_dir / "bench" / "polysum_microbench", read_tool_table(),
                      Scoreboard())
        for program in (bench.polysum, bench.microbench):
            if not os.access(program, os.X_OK):
                raise BenchError(f"{program} is missing; build it or leave --skip-build out")
        become_subreaper()
        # Scratch paths are relative to the scratch directory: 10,000 names must fit on
        # one command line.
        with tempfile.TemporaryDirectory(prefix="polysum-bench.",
                                         dir=scratch_parent(args)) as scratch, \
                contextlib.chdir(scratch):
            describe_machine(bench.polysum, scratch)
            for section in args.sections:
                started = time.monotonic()
                SECTION_FUNCTIONS[section](bench)
                note(f"({section}: {time.monotonic() - started:.0f} s)")
        bench.scoreboard.print_summary()
    except (BenchError, OSError, subprocess.CalledProcessError) as error:
        print(f"run_benchmarks.py: {error}", file=sys.stderr)
        return 1
    return 1 if bench.scoreboard.loud_misses else 0


if __name__ == "__main__":
    sys.exit(main())

"""Runs programs in turn, round after round, and measures time and peak memory."""

import ctypes
import dataclasses
import json
import operator
import os
import random
import re
import statistics
import subprocess
import time
from pathlib import Path

from .common import MIB, BenchError, Stream, Tool
from .report import ms, note, ratio

DIGEST_PATTERN = re.compile(rb"\b[0-9a-f]{32,128}\b")
PR_SET_CHILD_SUBREAPER = 36

# Paths of polysum (and of links to it) and what stands for each in the baseline build,
# when one is timed beside it (--baseline): every race that runs one of these paths runs
# the baseline too, in the same rounds.
BASELINE: dict[str, str] = {}


@dataclasses.dataclass(frozen=True)
class Run:
    seconds: float  # wall time
    cpu_seconds: float  # user and system time
    peak_kib: int  # peak resident set
    page_faults: int  # minor and major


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
    return Run(seconds, usage.ru_utime + usage.ru_stime, usage.ru_maxrss,
               usage.ru_minflt + usage.ru_majflt)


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
    peak_kib: float | None = None  # the peer's median peak, when the race measured peaks
    peak_ratio: float | None = None  # the median of the per-round peak ratios polysum / peer
    page_faults: float | None = None  # the peer's median page faults


@dataclasses.dataclass(frozen=True)
class Race:
    seconds: float  # polysum's median time
    peers: list[Versus]
    baseline: Versus | None = None  # the baseline polysum, when one is timed
    peak_kib: float | None = None  # polysum's median peak, when the race measured peaks
    page_faults: float | None = None  # polysum's median page faults


def baseline_of(argv: list) -> list | None:
    """ARGV with polysum replaced by the baseline, when one is timed and ARGV runs it."""
    if not any(str(arg) in BASELINE for arg in argv):
        return None
    return [BASELINE.get(str(arg), arg) for arg in argv]


# Each round runs its commands in an order of its own, drawn from this seed so that a run
# can be repeated. In one fixed order a command gains or pays for what ran just before it:
# polysum raced against a copy of itself, always first, came out up to 6% slower.
ROUND_ORDER_SEED = 2027


def median_ratios(ours: list[float], theirs: list[float]) -> float:
    return statistics.median(map(operator.truediv, ours, theirs))


def race(ours: list, peers: list[list], rounds: int, stdin=None, expected=None,
         warm_up: int = 1, peaks: bool = False) -> Race:
    """Runs OURS and each of PEERS once per round, ROUNDS times, in an order drawn anew for
    each round, after WARM_UP rounds of which the first checks the digests. The baseline,
    if any, runs in each round too, and is noted here unless PEAKS. PEAKS: every run goes
    through the adopting launcher, whose start then counts in every time alike, and the
    race gives peak memory too; the caller shows the baseline with them."""
    baseline = baseline_of(ours)
    commands = [ours, *peers, *([baseline] if baseline else [])]
    check_digests(commands, stdin, expected)
    if baseline and expected is not None:
        check_digests([baseline], stdin, expected)
    for _ in range(warm_up - 1):
        for argv in commands:
            run(argv, stdin)
    runs = [[] for _ in commands]
    order = random.Random(ROUND_ORDER_SEED)
    for _ in range(rounds):
        for column in order.sample(range(len(commands)), len(commands)):
            runs[column].append(run(commands[column], stdin, adopted=peaks))
    times = [[done.seconds for done in column] for column in runs]
    # Only the adopted runs' peaks are the programs' own.
    kib = [[float(done.peak_kib) for done in column] for column in runs] if peaks else None
    faults = [statistics.median(done.page_faults for done in column) for column in runs]
    versus = [Versus(statistics.median(times[column]), median_ratios(times[0], times[column]),
                     *((statistics.median(kib[column]), median_ratios(kib[0], kib[column]))
                       if kib else (None, None)), faults[column])
              for column in range(1, len(commands))]
    seconds = statistics.median(times[0])
    before = versus.pop() if baseline else None
    if before and not peaks:
        note(f"[baseline] {command_text(ours)}: this {ms(seconds)} ms, baseline "
             f"{ms(before.seconds)} ms, ratio this/baseline {ratio(before.ratio)} "
             f"({rounds} pairs)")
    return Race(seconds, versus, before, statistics.median(kib[0]) if kib else None, faults[0])


def instruction_count(argv: list) -> int:
    log = Path("callgrind.log")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                    f"--log-file={log}", *argv], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, check=True)
    found = re.search(r"Collected : (\d+)", log.read_text())
    if not found:
        raise BenchError(f"no instruction count from callgrind for {argv}")
    return int(found.group(1))


def openssl_speed_mib(openssl: str, name: str, seconds: int) -> float:
    """The library's speed on 8 KiB blocks in memory, per CPU second: the median of three
    short measurements, as one long one is thrown off by a burst of load."""
    samples = []
    for _ in range(3):
        output = subprocess.run([openssl, "speed", "-evp", name, "-bytes", "8192",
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

"""The sections on many files: small files, pattern expansion, a million empty files and
small files spread over folders, against the floor (polysum_floor), coreutils and a
find | sort | xargs pipeline."""

import filecmp
import os
import shutil
import stat
import statistics
from pathlib import Path

from .common import BenchError, Bench, fill_directory
from .report import Table, heading, ms, note, ratio
from .runner import Race, command_text, race, run
from .targets import TARGETS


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


# Peaks vary little from run to run; a few rounds give their median.
PEAK_ROUNDS = 3


def make_empty_files(directory: Path, count: int) -> None:
    """COUNT empty files in DIRECTORY, one system call each: a million take a while."""
    directory.mkdir()
    mode = stat.S_IFREG | 0o644
    for index in range(count):
        os.mknod(directory / f"e{index:07d}", mode)


def make_spread_files(root: Path, folders: int, count: int) -> None:
    """COUNT files of 1 KiB of random bytes, dealt out over FOLDERS folders of ROOT."""
    root.mkdir()
    for folder in range(folders):
        (root / f"d{folder:02d}").mkdir()
    for index in range(count):
        (root / f"d{index % folders:02d}" / f"f{index:07d}").write_bytes(os.urandom(1024))


def pipeline(tree: Path, coreutils: str) -> list[str]:
    """The shell's way to digest every file of TREE in byte order of the paths."""
    return ["/bin/sh", "-c",
            f"find {tree} -type f -print0 | LC_ALL=C sort -z | xargs -0 {coreutils}"]


def check_same_output(ours: list, others: list[tuple[str, list]]) -> None:
    """The whole output, paths included, byte for byte: not just the digests. The floor
    is checked too, or a floor that skipped work would make polysum look slow."""
    ours_out, theirs_out = Path("output-ours.txt"), Path("output-theirs.txt")
    run(ours, stdout=ours_out)
    if ours_out.stat().st_size == 0:
        raise BenchError(f"{command_text(ours)} printed nothing")
    for label, argv in others:
        run(argv, stdout=theirs_out)
        if not filecmp.cmp(ours_out, theirs_out, shallow=False):
            raise BenchError(f"{command_text(ours)} and {label} print different lines")
    ours_out.unlink()
    theirs_out.unlink()


def mib(kib: float) -> str:
    return f"{kib / 1024:.1f}"


def race_table(labels: list[str], timed: Race, peaks: Race, verdicts: dict[str, str],
               unit: str) -> None:
    """One row per command of the races, polysum first, then its peers in the order of
    LABELS, then the baseline if one ran: times and ratios from TIMED, peak memory and its
    ratios from PEAKS (which may be the same race). VERDICTS: by label."""
    show = (lambda seconds: f"{seconds:.2f}") if unit == "s" else ms
    table = Table("command", f"median {unit}", "time ratio", "peak MiB", "peak ratio",
                  verdict="target", first_width=46)
    ours = labels[0]
    table.row(ours, show(timed.seconds), "", mib(peaks.peak_kib), "", verdicts.get(ours, ""))
    rows = list(zip(labels[1:], timed.peers, peaks.peers))
    if timed.baseline and peaks.baseline:
        rows.append(("baseline polysum", timed.baseline, peaks.baseline))
    for label, time, peak in rows:
        table.row(label, show(time.seconds), ratio(time.ratio), mib(peak.peak_kib),
                  ratio(peak.peak_ratio), verdicts.get(label, ""))
    note("ratio: median of the per-round ratios polysum / the command, in time and in peak")
    note("memory (a pipeline's peak is that of its biggest process). polysum_floor does the")
    note("least polysum's rules allow (bench/floor.cpp); its output and the pipeline's were")
    note("checked equal to polysum's byte for byte first.")


def judged(bench: Bench, what: str, target_name: str, subject: str, value: float) -> str:
    return (f"{what} {bench.judge(target_name, subject, value)} "
            f"({TARGETS[target_name].describe()})")


def section_many_empty_files(bench: Bench, many: Path) -> None:
    count, runs = bench.settings.many_files, bench.settings.many_runs
    tool = bench.tool("Sha256")
    coreutils = bench.coreutils("Sha256")[0]
    make_empty_files(many, count)
    pattern = [bench.polysum, tool.name, f"{many}/*"]
    floor = [bench.floor, f"{many}/*"]
    labels = [f"polysum {tool.name} '{many}/*'", f"polysum_floor '{many}/*'",
              f"find {many} | sort -z | xargs -0 {tool.name}"]
    check_same_output(pattern, [(labels[1], floor), (labels[2], pipeline(many, coreutils))])
    heading(f"A directory of {count} empty files, {tool.name} ({runs} paired runs)")
    # Runs of seconds: the adopting launcher's millisecond is nothing beside them, and
    # the same rounds give the peaks.
    result = race(pattern, [floor, pipeline(many, coreutils)], runs, peaks=True)
    subject = f"{count} empty files"
    verdicts = {labels[0]: judged(bench, "peak", "many files peak MiB", subject,
                                  result.peak_kib / 1024),
                labels[1]: judged(bench, "time", "many files time vs floor", subject,
                                  result.peers[0].ratio)}
    race_table(labels, result, result, verdicts, "s")
    shutil.rmtree(many)


def section_spread_files(bench: Bench, spread: Path) -> None:
    count, runs = bench.settings.spread_files, bench.settings.small_runs
    tool = bench.tool("Sha256")
    coreutils = bench.coreutils("Sha256")[0]
    make_spread_files(spread, 100, count)
    pattern = [bench.polysum, tool.name, f"{spread}/d*/*"]
    floor = [bench.floor, f"{spread}/d*/*"]
    names = sorted(str(path) for path in spread.glob("d*/*"))
    peers = [floor, pipeline(spread, coreutils), [coreutils, *names]]
    labels = [f"polysum {tool.name} '{spread}/d*/*'", f"polysum_floor '{spread}/d*/*'",
              f"find {spread} | sort -z | xargs -0 {tool.name}",
              f"coreutils {tool.name} NAMES..."]
    check_same_output(pattern, list(zip(labels[1:3], peers[:2])))
    heading(f"{count} files of 1 KiB in 100 folders, {tool.name} ({runs} paired runs, "
            f"peaks from {PEAK_ROUNDS} more)")
    # Runs of tens of milliseconds: timed without the launcher, whose start would count.
    timed = race(pattern, peers, runs)
    peaks = race(pattern, peers, PEAK_ROUNDS, peaks=True)
    subject = f"{count} spread files"
    verdicts = {labels[1]: judged(bench, "time", "spread files time vs floor", subject,
                                  timed.peers[0].ratio),
                labels[3]: judged(bench, "time", "spread files time vs coreutils", subject,
                                  timed.peers[2].ratio)}
    race_table(labels, timed, peaks, verdicts, "ms")
    note("NAMES...: the sorted paths as arguments.")


def section_manyfiles(bench: Bench) -> None:
    many, spread = Path("many"), Path("spread")
    try:
        section_many_empty_files(bench, many)
        section_spread_files(bench, spread)
    finally:
        for tree in (many, spread):
            shutil.rmtree(tree, ignore_errors=True)

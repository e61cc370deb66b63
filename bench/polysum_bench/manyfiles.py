"""The sections on many files: small files, pattern expansion, a million empty files and
small files spread over folders, against coreutils and a find | sort | xargs pipeline."""

import os
import shutil
import stat
import statistics
from pathlib import Path

from .common import BenchError, Bench, fill_directory
from .report import Table, heading, ms, note, ratio
from .runner import race, run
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


def check_same_output(ours: list, theirs: list) -> None:
    """The whole output, paths included, byte for byte: not just the digests."""
    ours_out, theirs_out = Path("output-ours.txt"), Path("output-theirs.txt")
    run(ours, stdout=ours_out)
    run(theirs, stdout=theirs_out)
    if ours_out.read_bytes() != theirs_out.read_bytes() or ours_out.stat().st_size == 0:
        raise BenchError(f"{' '.join(map(str, ours[1:]))} and the pipeline print different lines")
    ours_out.unlink()
    theirs_out.unlink()


def peaks_mib(bench: Bench, commands: list[tuple[str, list]], table: Table, subject: str) -> None:
    for label, argv in commands:
        peak_mib = run(argv, adopted=True).peak_kib / 1024
        verdict = (bench.judge("many files peak MiB", subject, peak_mib)
                   if label == "polysum" else "")
        table.row(label, f"{peak_mib:.1f}", verdict)


def section_manyfiles(bench: Bench) -> None:
    count, runs = bench.settings.many_files, bench.settings.many_runs
    spread_count, spread_runs = bench.settings.spread_files, bench.settings.small_runs
    tool = bench.tool("Sha256")
    coreutils = bench.coreutils("Sha256")[0]
    many, spread = Path("many"), Path("spread")
    try:
        make_empty_files(many, count)
        pattern = [bench.polysum, tool.name, f"{many}/*"]
        check_same_output(pattern, pipeline(many, coreutils))
        heading(f"A directory of {count} empty files, {tool.name} ({runs} paired runs)")
        result = race(pattern, [pipeline(many, coreutils)], runs)
        versus = result.peers[0]
        target = TARGETS["many files time"].describe()
        table = Table("command", "median s", "ratio", verdict=f"target {target}", first_width=52)
        table.row(f"polysum {tool.name} '{many}/*'", f"{result.seconds:.2f}", "")
        table.row(f"find {many} | sort -z | xargs -0 {tool.name}", f"{versus.seconds:.2f}",
                  ratio(versus.ratio),
                  bench.judge("many files time", f"{count} empty files", versus.ratio))
        target = TARGETS["many files peak MiB"].describe()
        table = Table("peak memory", "MiB", verdict=f"target {target}", first_width=52)
        commands = [("polysum", pattern), ("pipeline (its biggest process)",
                                           pipeline(many, coreutils))]
        if bench.baseline:
            commands.append(("baseline polysum", [bench.baseline, *pattern[1:]]))
        peaks_mib(bench, commands, table, f"{count} empty files")
        shutil.rmtree(many)

        make_spread_files(spread, 100, spread_count)
        pattern = [bench.polysum, tool.name, f"{spread}/d*/*"]
        check_same_output(pattern, pipeline(spread, coreutils))
        names = sorted(str(path) for path in spread.glob("d*/*"))
        heading(f"{spread_count} files of 1 KiB in 100 folders, {tool.name} "
                f"({spread_runs} paired runs)")
        result = race(pattern, [pipeline(spread, coreutils), [coreutils, *names]], spread_runs)
        piped, listed = result.peers
        target = TARGETS["spread files time"].describe()
        table = Table("command", "median ms", "ratio", verdict=f"target {target}", first_width=52)
        table.row(f"polysum {tool.name} '{spread}/d*/*'", ms(result.seconds), "")
        table.row(f"find {spread} | sort -z | xargs -0 {tool.name}", ms(piped.seconds),
                  ratio(piped.ratio))
        table.row(f"coreutils {tool.name} NAMES...", ms(listed.seconds), ratio(listed.ratio),
                  bench.judge("spread files time", f"{spread_count} spread files", listed.ratio))
        note("ratio: median of the per-round time ratios polysum / the command; the output of")
        note("polysum and of the pipeline was checked equal byte for byte first.")
    finally:
        for tree in (many, spread):
            shutil.rmtree(tree, ignore_errors=True)

"""The sections on start-up, one big file, standard input, and the smoke lines."""

import hashlib
import os
import statistics
from pathlib import Path

from .common import MIB, BenchError, Bench, Stream, coreutils_peer
from .report import Table, heading, mib_per_second, ms, note, pad, ratio, warn_loudly
from .runner import (BASELINE, check_digests, digests_in, instruction_count, microbench_mib,
                     openssl_speed_mib, race, run)
from .targets import TARGETS

# Start-up is timed for a tool without a CPU form, one that asks the CPU, and a SHA-3 one.
STARTUP_ALGORITHMS = ("Md5", "Sha256", "Sha3_256")

# Standard input throughput covers every tool, or in a quick run these algorithms.
QUICK_STDIN_ALGORITHMS = ("Md5", "Sha256", "Sha3_256")

# Eight spaces, tab, line feed, U+00A0, U+3000, U+2003, fourteen spaces: white space that
# the trimmer must decode as it does on text. 32 bytes, so it tiles a MiB without cutting
# a character.
WHITE_SPACE_UNIT = b"        \t\n\xc2\xa0\xe3\x80\x80\xe2\x80\x83              "


def spawn_floor_seconds(runs: int) -> float:
    """Median time to start and reap /bin/true: part of every start-up figure."""
    return statistics.median(run(["/bin/true"]).seconds for _ in range(runs))


def link_tool(bench: Bench, directory: str, name: str) -> Path:
    """A link named NAME to polysum in DIRECTORY (and one to the baseline beside it, when
    one is timed), so that polysum runs as that tool."""
    links = Path(directory)
    links.mkdir(exist_ok=True)
    link = links / name
    link.symlink_to(bench.polysum)
    if bench.baseline:
        baseline_links = Path(f"{directory}-baseline")
        baseline_links.mkdir(exist_ok=True)
        (baseline_links / name).symlink_to(bench.baseline)
        BASELINE[str(link)] = str(baseline_links / name)
    return link


def section_startup(bench: Bench) -> None:
    runs = bench.settings.startup_runs
    heading(f"Start-up, empty standard input ({runs} rounds: polysum, the start-up floor, "
            "coreutils)")
    peer = bench.coreutils("Sha256")
    floor = [bench.startup_floor]
    # The floor prints SHA-256 whatever polysum is run as; a floor that printed nothing
    # would make every start look slow.
    check_digests([floor], None, [hashlib.sha256(b"").hexdigest()])
    invoked = []
    table = Table("polysum as", "polysum ms", "floor ms", "coreutils ms", "vs floor",
                  "vs coreutils", "faults", "floor faults",
                  verdict=f"targets: time {TARGETS['startup time vs floor'].describe()} of the "
                          f"floor's, {TARGETS['startup time'].describe()} of coreutils'; "
                          f"faults {TARGETS['startup page faults over floor'].describe()} "
                          "over the floor's")
    for algorithm in STARTUP_ALGORITHMS:
        tool = bench.tool(algorithm)
        link = link_tool(bench, "links", tool.name)
        invoked.append((tool, link))
        result = race([link], [floor, peer], runs, warm_up=10,
                      expected=[hashlib.new(tool.published, b"").hexdigest()])
        versus_floor, versus_coreutils = result.peers
        more_faults = result.page_faults - versus_floor.page_faults
        subject = f"polysum as {tool.name}"
        verdicts = [bench.judge("startup time vs floor", subject, versus_floor.ratio),
                    bench.judge("startup time", subject, versus_coreutils.ratio),
                    bench.judge("startup page faults over floor", subject, more_faults)]
        table.row(tool.name, ms(result.seconds), ms(versus_floor.seconds),
                  ms(versus_coreutils.seconds), ratio(versus_floor.ratio),
                  ratio(versus_coreutils.ratio), f"{result.page_faults:g}",
                  f"{versus_floor.page_faults:g}",
                  f"floor {verdicts[0]}, coreutils {verdicts[1]}, faults {verdicts[2]}")
    note(f"floor: {floor[0]}; coreutils: {peer[0]}; ratios: medians of the per-round ratios "
         "polysum / the other; faults: median minor and major page faults per run.")
    note(f"Starting and reaping /bin/true takes {ms(spawn_floor_seconds(runs // 3))} ms here,"
         " in every figure above.")

    heading("Start-up instructions, empty standard input (valgrind --tool=callgrind)")
    floor_count = instruction_count(floor)
    theirs = instruction_count(peer)
    table = Table("command", "instructions", "vs floor", "vs coreutils",
                  verdict=f"targets: {TARGETS['startup instructions vs floor'].describe()} of "
                          f"the floor's, {TARGETS['startup instructions'].describe()}",
                  first_width=22)
    for tool, link in invoked:
        ours = instruction_count([link])
        subject = f"polysum as {tool.name}"
        verdicts = [bench.judge("startup instructions vs floor", subject, ours / floor_count),
                    bench.judge("startup instructions", subject, ours)]
        table.row(subject, ours, ratio(ours / floor_count), ratio(ours / theirs),
                  f"floor {verdicts[0]}, count {verdicts[1]}")
        if str(link) in BASELINE:
            before = instruction_count([BASELINE[str(link)]])
            table.row("  baseline", before, ratio(before / floor_count), ratio(before / theirs))
    table.row(Path(floor[0]).name, floor_count, "", ratio(floor_count / theirs))
    table.row(f"coreutils {Path(peer[0]).name}", theirs, "", "")


def section_files(bench: Bench) -> None:
    mib, runs = bench.settings.file_mib, bench.settings.file_runs
    data, _ = bench.input("random", mib)
    heading(f"Files, one cached file of {mib} MiB ({runs} paired runs)")
    before = ["vs baseline"] if bench.baseline else []
    table = Table("tool", "polysum MiB/s", "dgst MiB/s", "coreutils MiB/s", "vs dgst",
                  "vs coreutils", *before, verdict=f"target {TARGETS['file time'].describe()}")
    for tool in bench.tools:
        if bench.settings.tools and tool.name not in bench.settings.tools:
            continue
        peers = {"openssl dgst": [bench.openssl, "dgst", f"-{tool.published}", data]}
        coreutils = None if bench.settings.no_coreutils else coreutils_peer(tool)
        if coreutils:
            peers["coreutils"] = [*coreutils, data]
        result = race([bench.polysum, tool.name, data], list(peers.values()), runs)
        cells = [mib_per_second(mib, versus.seconds) for versus in result.peers]
        ratios = [ratio(versus.ratio) for versus in result.peers]
        misses = [name for name, versus in zip(peers, result.peers)
                  if bench.judge("file time", f"{tool.name} vs {name}", versus.ratio) != "PASS"]
        verdict = f"MISS vs {', '.join(misses)}" if misses else "PASS"
        baseline = [ratio(result.baseline.ratio)] if result.baseline else []
        table.row(tool.name, mib_per_second(mib, result.seconds), *pad(cells, 2), *pad(ratios, 2),
                  *baseline, verdict)
    note(f"dgst: {bench.openssl} dgst; ratios: median of the per-round time ratios polysum / "
         "peer; below 1 polysum is faster.")
    file_memory(bench)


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
        (sha256, f"openssl speed -evp {sha256.published}",
         openssl_speed_mib(bench.openssl, sha256.published, seconds)),
        (sha3, f"polysum_microbench Digest8KiBUpdates/{sha3.name}",
         microbench_mib(bench.microbench, sha3, seconds)),
    )
    target = TARGETS["share of ceiling"].describe()
    table = Table("tool", "polysum MiB/s", "ceiling MiB/s", "share", verdict=f"target {target}")
    for tool, source, ceiling in ceilings:
        argv = [bench.polysum, tool.name, data]
        check_digests([argv, [bench.openssl, "dgst", f"-{tool.published}", data]], None, None)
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

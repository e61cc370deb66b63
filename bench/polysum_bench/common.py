"""Paths, the tool table, the inputs and the state that the sections share."""

import argparse
import base64
import dataclasses
import hashlib
import os
import subprocess
from pathlib import Path

from .targets import Scoreboard

REPO_DIR = Path(__file__).resolve().parent.parent.parent
TOOL_TABLE = REPO_DIR / "digest" / "tool_table.txt"
DEFAULT_BUILD_DIR = REPO_DIR / "build" / "default"
MIB = 1024 * 1024


class BenchError(Exception):
    """A failure that stops the benchmarks: a missing tool, a failed run, a wrong digest."""


@dataclasses.dataclass(frozen=True)
class Tool:
    """The first three columns of a row of digest/tool_table.txt."""

    name: str
    algorithm: str  # an enumerator of polysum's Algorithm without its "k", e.g. Sha3_256
    published: str  # the algorithm's published name, which openssl and hashlib take too


def read_tool_table() -> list[Tool]:
    tools = []
    for line in TOOL_TABLE.read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.lstrip().startswith("#"):
            name, algorithm, published, *_ = line.split()
            tools.append(Tool(name, algorithm, published))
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
        digest = hashlib.new(tool.published)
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


@dataclasses.dataclass
class Bench:
    settings: argparse.Namespace
    polysum: Path
    microbench: Path
    floor: Path  # polysum_floor, the yardstick of the many-files sections
    startup_floor: Path  # polysum_startup_floor, the yardstick of start-up
    tools: list[Tool]
    scoreboard: Scoreboard
    openssl: str  # the openssl program whose dgst and speed are peers
    baseline: Path | None = None  # another polysum, timed beside this one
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


def fill_directory(directory: Path, count: int, prefix: str, content) -> Path:
    """Makes `directory` with `count` files named prefix and a number, each holding
    `content()`, unless an earlier section made it already."""
    if not directory.exists():
        directory.mkdir()
        for index in range(count):
            (directory / f"{prefix}{index:07d}").write_bytes(content())
    return directory

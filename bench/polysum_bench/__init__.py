"""polysum's benchmarks against its peers; bench/run_benchmarks.py is the entry point.

common: paths, tools, inputs and the state shared by the sections; runner: paired runs,
peak memory and digest checks; targets: what each figure is held to; report: tables and
notes; sections and manyfiles: the sections; cli: options, build and the scratch directory.
"""

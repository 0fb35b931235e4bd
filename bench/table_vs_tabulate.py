#!/usr/bin/python3
"""Times Python's tabulate (grid format) on the rows that bench/table_bench.cpp renders and prints
the figures of both, with the ratio, side by side.

Usage: /usr/bin/python3 bench/table_vs_tabulate.py [--bench BUILD/bench/table_bench] [--rows N]

The rows come from the same 64-bit linear congruential generator as the C++ benchmark; the total
cell bytes are compared with the benchmark's own count to make sure both sides see the same texts.
"""
import argparse
import glob
import json
import os
import subprocess
import sys
import time

from tabulate import tabulate

TITLES = ["币种", "缩写", "现汇买入价", "现钞买入价", "现汇卖出价", "现钞卖出价", "发布时间"]
CURRENCIES = [
    ("美元", "USD"), ("日元", "JPY"), ("欧元", "EUR"), ("英镑", "GBP"), ("港币", "HKD"),
    ("澳大利亚元", "AUD"), ("加拿大元", "CAD"), ("瑞士法郎", "CHF"), ("新加坡元", "SGD"),
    ("韩元", "KRW"), ("新西兰元", "NZD"), ("泰国铢", "THB"),
]
MASK = (1 << 64) - 1


def make_rows(count):
    state = 20240102

    def next_value():
        nonlocal state
        state = (state * 6364136223846793005 + 1442695040888963407) & MASK
        return state >> 33

    rows = []
    for _ in range(count):
        name, code = CURRENCIES[next_value() % len(CURRENCIES)]
        row = [name, code]
        for _ in range(4):
            value = next_value() % 100000
            row.append(f"{value // 100}.{value % 100:02d}")
        when = next_value()
        row.append(f"2024-{when % 12 + 1:02d}-{when // 12 % 28 + 1:02d} "
                   f"{when // 336 % 24:02d}:{when // 8064 % 60:02d}:{when // 483840 % 60:02d}")
        rows.append(row)
    return rows


def time_tabulate(rows, **options):
    wall = time.perf_counter()
    cpu = time.process_time()
    text = tabulate(rows, headers=TITLES, tablefmt="grid", **options)
    return time.perf_counter() - wall, time.process_time() - cpu, len(text.encode())


def run_bench(path):
    result = subprocess.run([path, "--benchmark_format=json", "--benchmark_min_time=2"],
                            check=True, capture_output=True, text=True)
    bench = json.loads(result.stdout)["benchmarks"][0]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[bench["time_unit"]]
    return bench["real_time"] * scale, bench["cpu_time"] * scale, bench


def find_bench():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = sorted(glob.glob(os.path.join(here, "build*", "bench", "table_bench")))
    return found[0] if found else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default=find_bench(), help="path of the table_bench binary")
    parser.add_argument("--rows", type=int, default=100_000, help="rows (must match the C++ benchmark)")
    args = parser.parse_args()
    if not args.bench or not os.access(args.bench, os.X_OK):
        sys.exit("table_bench not found: build with -DTESQUAL_BUILD_BENCH=ON or pass --bench")

    rows = make_rows(args.rows)
    cell_bytes = sum(len(cell.encode()) for row in rows for cell in row)

    cpp_wall, cpp_cpu, bench = run_bench(args.bench)
    if abs(bench["cell_MB"] * 1e6 - cell_bytes) > 1:
        sys.exit(f"row mismatch: C++ cells {bench['cell_MB'] * 1e6:.0f} bytes, Python {cell_bytes}")

    print(f"rows {args.rows}, 7 columns, {cell_bytes / 1e6:.2f} MB of cell text")
    print(f"TextTable (C++):           wall {cpp_wall * 1e3:9.1f} ms  cpu {cpp_cpu * 1e3:9.1f} ms"
          f"  peak heap {bench['peak_heap_MB']:.2f} MB ({bench['peak_per_cell_byte']:.2f} x cell bytes)")
    for label, options in (("tabulate grid", {}), ("tabulate grid, no numparse", {"disable_numparse": True})):
        wall, cpu, size = time_tabulate(rows, **options)
        print(f"{label + ':':27s}wall {wall * 1e3:9.1f} ms  cpu {cpu * 1e3:9.1f} ms  output {size / 1e6:.2f} MB"
              f"  -> TextTable faster x{wall / cpp_wall:.1f} (wall), x{cpu / cpp_cpu:.1f} (cpu)")
    try:
        import wcwidth  # noqa: F401
        print("tabulate measures wide characters with wcwidth")
    except ImportError:
        print("note: wcwidth is not installed, so tabulate counts code points (less work than terminal columns)")


if __name__ == "__main__":
    main()

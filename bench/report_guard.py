#!/usr/bin/python3
"""The report guard's time figures: the rate report on 27, 1,000 and 10,000 rows beside Python's
tabulate drawing the same rows.

Usage: /usr/bin/python3 bench/report_guard.py --rows-bench BUILD/bench/tesqual_report_rows [--reply FILE]

Both sides repeat the records of the reply in reply order up to each row count; tabulate gets the
cells the report shows, in the report's column order. The cost per extra row is the step in CPU time
from one row count to the next divided by the rows added. Prints KEY=value lines for bench/run:
  REPORT_US_<rows>, TABULATE_US_<rows>  median CPU time of one table
  REPORT_ROW_US_LOW, REPORT_ROW_US_HIGH per extra row from 27 to 1,000 and from 1,000 to 10,000
  TABULATE_ROW_US                       tabulate's per extra row from 27 to 10,000
  LINEAR_RATIO                          HIGH / LOW (1 when each row costs the same)
  TABULATE_RATIO                        tabulate's per-row cost over the report's, 27 to 10,000
"""
import argparse
import json
import subprocess
import sys
import time

from tabulate import tabulate

TITLES = ["币种", "缩写", "现汇买入价", "现钞买入价", "现汇卖出价", "现钞卖出价", "发布时间"]
COUNTS = (27, 1000, 10000)


def report_rows(records, count):
    rows = []
    for i in range(count):
        r = records[i % len(records)]
        rows.append([r.get("currencyCHName", ""), r.get("currencyENName", ""), r.get("foreignBuy", ""),
                     r.get("cashBuy", ""), r.get("foreignSell", ""), r.get("cashSell", ""),
                     r.get("publishDate", "") + " " + r.get("publishTime", "")])
    return rows


def tabulate_us(rows):
    """Median CPU time of tabulate's grid over at least 3 runs and half a second."""
    runs = []
    while len(runs) < 3 or sum(runs) < 0.5e6:
        start = time.process_time()
        tabulate(rows, headers=TITLES, tablefmt="grid", disable_numparse=True)
        runs.append((time.process_time() - start) * 1e6)
    return sorted(runs)[len(runs) // 2]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows-bench", required=True, help="path of tesqual_report_rows")
    parser.add_argument("--reply", default="tests/data/realistic_reply.json")
    args = parser.parse_args()

    records = json.load(open(args.reply, encoding="utf-8"))["data"]
    out = subprocess.run([args.rows_bench, args.reply, *map(str, COUNTS)], check=True, capture_output=True,
                         text=True).stdout
    ours = {}
    for line in out.splitlines():
        fields = dict(item.split("=", 1) for item in line.split())
        ours[int(fields["rows"])] = float(fields["cpu_us_median"])
    theirs = {count: tabulate_us(report_rows(records, count)) for count in COUNTS}
    if set(ours) != set(COUNTS):
        sys.exit(f"report_guard: tesqual_report_rows gave {out!r}")

    def per_row(times, low, high):
        return (times[high] - times[low]) / (high - low)

    low, high = per_row(ours, 27, 1000), per_row(ours, 1000, 10000)
    for count in COUNTS:
        print(f"REPORT_US_{count}={ours[count]:.1f}")
        print(f"TABULATE_US_{count}={theirs[count]:.1f}")
    print(f"REPORT_ROW_US_LOW={low:.3f}")
    print(f"REPORT_ROW_US_HIGH={high:.3f}")
    print(f"TABULATE_ROW_US={per_row(theirs, 27, 10000):.3f}")
    print(f"LINEAR_RATIO={high / low:.2f}")
    print(f"TABULATE_RATIO={per_row(theirs, 27, 10000) / per_row(ours, 27, 10000):.1f}")


if __name__ == "__main__":
    main()

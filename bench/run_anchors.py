#!/usr/bin/python3
"""Runs the data-file benchmarks beside their outside anchors, in one run, and prints the ratios.

    /usr/bin/python3 bench/run_anchors.py [build/bench] [--repeat N] [--spss-db]

Anchors on a table of the same shape (100,000 rows of 30 numbers, 10 dates and 10
short texts): pandas writing it as UTF-16 CSV, readstat converting it from .sav to
CSV, the I/O floor (read a file the size of the data file, write one the size of the
text and fsync it) and `cat` of a file the size of the data file. Each figure is the
best of the repeats; the machine is shared, so its load is printed with them.
The Stata export runs beside pandas' DataFrame.to_stata on a table of its own shape.
--spss-db runs only the SPSS and SQLite exports beside pandas' to_sql and readstat's
.dta-to-.sav conversion of the same table.
--whole-process [--base OLD] runs only bench_wh_export_process: each export as a whole
process (open the warehouse, export, fsync, rename) with its peak memory, beside readstat
converting an equal .dta (SPSS, SAS transport), pandas (Stata, text, the flat SQLite
database through to_sql, timed inside Python) and the I/O floor (read the warehouse, write
the output's bytes, fsync). With --base, OLD is another build of bench_wh_export_process,
run alternately with this one; the figures are medians of the repeats.
--stata-cpu [--base OLD] runs only the Stata export as a whole process beside readstat
writing a .dta of the same table (converting pandas' .dta of it), alternated, each through
/usr/bin/time: the medians of their CPU time (user and system), the figure the export is
held to (no more than readstat's).
"""

import json
import os
import subprocess
import sys
import tempfile
import time

import pandas as pd

ROWS = 100_000
NUMBERS, DATES, TEXTS = 30, 10, 10


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def run_bench(build, name, pattern):
    out = subprocess.run(
        [os.path.join(build, "bench", name), "--benchmark_format=json", "--benchmark_filter=" + pattern],
        check=True, capture_output=True, text=True).stdout
    return {b["name"]: b for b in json.loads(out)["benchmarks"]}


def seconds(entry):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
    return entry["real_time"] * scale


def table():
    cols = {}
    k = pd.Series(range(ROWS))
    for v in range(NUMBERS):
        n = k % 1000 + v
        cols[f"Q{v}"] = n / 2 if v % 4 == 0 else n
    for v in range(NUMBERS, NUMBERS + DATES):
        cols[f"Q{v}"] = (k % 12 + 1).astype(str) + "/" + str(v % 28 + 1) + "/20" + (k % 25).astype(str)
    for v in range(NUMBERS + DATES, NUMBERS + DATES + TEXTS):
        cols[f"Q{v}"] = "answer " + k.astype(str) + ", part " + str(v)
    return pd.DataFrame(cols)


def spss_db_anchors(build, repeat):
    """The SPSS and SQLite exports beside pandas.DataFrame.to_sql into SQLite and the readstat
    command converting an equal .dta to .sav (values per second)."""
    import sqlite3

    ours = {}
    for _ in range(repeat):
        for key, entry in run_bench(build, "bench_export_spss_db", "Export").items():
            if entry.get("error_occurred"):
                sys.exit(f"{key}: {entry.get('error_message', 'failed')}")
            if key not in ours or seconds(entry) < seconds(ours[key]):
                ours[key] = entry
    values = ROWS * (NUMBERS + DATES + TEXTS)
    with tempfile.TemporaryDirectory() as tmp:
        df = table()
        db = os.path.join(tmp, "pandas.sqlite")

        def to_sql():
            if os.path.exists(db):
                os.remove(db)
            with sqlite3.connect(db) as con:
                df.to_sql("Variables", con, index=False)

        t_to_sql = best(to_sql, repeat)
        dta = os.path.join(tmp, "in.dta")
        df.to_stata(dta, write_index=False)
        sav = os.path.join(tmp, "readstat.sav")

        def readstat():
            if os.path.exists(sav):
                os.remove(sav)
            subprocess.run(["readstat", dta, sav], check=True, capture_output=True)

        t_readstat = best(readstat, repeat)

    def rate(t):
        return f"{t:.2f} s ({values / t / 1e6:.2f} M values/s)"

    print("| export of 100,000 x 50 | ours | anchor | anchor/ours |")
    print("|---|---|---|---|")
    t_sav = seconds(ours["BM_SpssExport/iterations:1/real_time"])
    print(f"| SPSS 17.0 .sav | {rate(t_sav)} | readstat .dta to .sav {rate(t_readstat)} "
          f"| {t_readstat / t_sav:.2f} |")
    for name, key in (("SQLite relational", "BM_SqliteRelationalExport"), ("SQLite flat", "BM_SqliteFlatExport")):
        t = seconds(ours[key + "/iterations:1/real_time"])
        print(f"| {name} | {rate(t)} | pandas to_sql {rate(t_to_sql)} | {t_to_sql / t:.2f} |")


# (name, stored export type, output file, peer)
WHOLE_PROCESS_FORMATS = (
    ("SPSS 17.0", 8, "OUT.sav", "readstat .dta to .sav"),
    ("SPSS 6.1", 1, "OUT61.sav", "readstat .dta to .sav"),
    ("Stata", 9, "OUT.dta", "pandas to_stata"),
    ("SAS transport", 3, "OUT.xpt", "readstat .dta to .xpt"),
    ("text", 7, "OUT.txt", "pandas to_csv utf-16"),
    ("SQLite flat", 5, "OUT.db", "pandas to_sql"),
)


def median(values):
    values = sorted(values)
    n = len(values)
    return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2


def run_whole(binary, export_type, warehouse, out):
    """One export as a process: wall seconds, peak RSS in MiB, CPU seconds (user and system), and the
    seconds of the export after the open, as the program measured them."""
    # Through /usr/bin/time: a child forked from this interpreter would count the
    # interpreter's own pages in its peak (the peak survives exec).
    start = time.perf_counter()
    res = subprocess.run(["/usr/bin/time", "-f", "peak_kib %M cpu %U %S", binary, "export", str(export_type),
                          warehouse, out], check=True, capture_output=True, text=True)
    wall = time.perf_counter() - start
    fields = res.stderr.split()
    at = fields.index("peak_kib")
    rss = int(fields[at + 1]) / 1024
    cpu = float(fields[at + 3]) + float(fields[at + 4])
    ours = res.stdout.split()
    export_phase = float(ours[ours.index("export") + 1])
    return wall, rss, cpu, export_phase


def sample_table():
    """The sample warehouse's table as pandas holds it, and its dates' Stata formats."""
    k = pd.Series(range(ROWS))
    cols = {}
    for v in range(NUMBERS):
        n = k % 1000 + v
        cols[f"Q{v}"] = n / 2 if v % 4 == 0 else n.astype("int32")
    for v in range(NUMBERS, NUMBERS + DATES):
        cols[f"Q{v}"] = pd.Timestamp("2009-07-06") + pd.to_timedelta(k % 3000, unit="D")
    for v in range(NUMBERS + DATES, NUMBERS + DATES + TEXTS):
        cols[f"Q{v}"] = "answer " + k.astype(str) + ", part " + str(v)
    return pd.DataFrame(cols), {f"Q{v}": "td" for v in range(NUMBERS, NUMBERS + DATES)}


def cpu_of(command):
    """Runs command through /usr/bin/time: its user and system CPU seconds, and its wall seconds."""
    start = time.perf_counter()
    res = subprocess.run(["/usr/bin/time", "-f", "cpu %U %S"] + command, check=True, capture_output=True, text=True)
    wall = time.perf_counter() - start
    fields = res.stderr.split()
    at = fields.index("cpu")
    return float(fields[at + 1]), float(fields[at + 2]), wall


def stata_cpu(build, base, repeat):
    """The Stata export as a whole process beside readstat writing a .dta of the same table
    (converting pandas' .dta of it), each through /usr/bin/time, alternated; medians."""
    new = os.path.join(build, "bench", "bench_wh_export_process")
    df, dates = sample_table()
    with tempfile.TemporaryDirectory(dir=os.environ.get("VEK_BENCH_DIR")) as tmp:
        warehouse = os.path.join(tmp, "STUDY.HOB")
        subprocess.run([new, "make", warehouse], check=True, capture_output=True)
        dta = os.path.join(tmp, "in.dta")
        df.to_stata(dta, write_index=False, version=114, convert_dates=dates)
        out = os.path.join(tmp, "readstat.dta")

        def readstat():
            if os.path.exists(out):
                os.remove(out)
            return cpu_of(["readstat", dta, out])

        runs = [("ours", lambda: cpu_of([new, "export", "9", warehouse, os.path.join(tmp, "OUT.dta")]))]
        if base:
            runs.append(("before", lambda: cpu_of([base, "export", "9", warehouse, os.path.join(tmp, "OLD.dta")])))
        runs.append(("readstat .dta to .dta", readstat))
        load = os.getloadavg()[0]
        figures = {name: [] for name, _ in runs}
        for _ in range(repeat):
            for name, run in runs:
                figures[name].append(run())
        print(f"{repeat} runs each, alternated, load {load:.1f} at the start, {os.getloadavg()[0]:.1f} at the end")
        print("| process | CPU (user + system) | user | system | wall | CPU / readstat's |")
        print("|---|---|---|---|---|---|")
        peer = median([u + s for u, s, _ in figures["readstat .dta to .dta"]])
        for name, values in figures.items():
            cpu = median([u + s for u, s, _ in values])
            print(f"| {name} | {cpu:.3f} s | {median([u for u, _, _ in values]):.3f} s "
                  f"| {median([s for _, s, _ in values]):.3f} s | {median([w for _, _, w in values]):.3f} s "
                  f"| {cpu / peer:.2f} |")


def whole_process(build, base, repeat):
    new = os.path.join(build, "bench", "bench_wh_export_process")
    binaries = [("after", new)] + ([("before", base)] if base else [])
    df, dates = sample_table()
    with tempfile.TemporaryDirectory(dir=os.environ.get("VEK_BENCH_DIR")) as tmp:
        warehouse = os.path.join(tmp, "STUDY.HOB")
        subprocess.run([new, "make", warehouse], check=True)
        wh_bytes = os.path.getsize(warehouse)
        dta = os.path.join(tmp, "in.dta")
        df.to_stata(dta, write_index=False, version=114, convert_dates=dates)

        def to_sql(db):
            import sqlite3
            if os.path.exists(db):
                os.remove(db)
            with sqlite3.connect(db) as con:
                df.to_sql("Variables", con, index=False)

        def readstat_to(ext):
            out = os.path.join(tmp, "readstat" + ext)

            def run():
                if os.path.exists(out):
                    os.remove(out)
                subprocess.run(["readstat", dta, out], check=True, capture_output=True)
            return run

        peers = {
            "readstat .dta to .sav": readstat_to(".sav"),
            "readstat .dta to .xpt": readstat_to(".xpt"),
            "pandas to_stata": lambda: df.to_stata(os.path.join(tmp, "pandas.dta"), write_index=False,
                                                   version=114, convert_dates=dates),
            "pandas to_csv utf-16": lambda: df.to_csv(os.path.join(tmp, "pandas.csv"), encoding="utf-16",
                                                      index=False),
            "pandas to_sql": lambda: to_sql(os.path.join(tmp, "pandas.sqlite")),
        }

        def floor(out_bytes):
            def run():
                with open(warehouse, "rb") as f:
                    while f.read(1 << 20):
                        pass
                with open(os.path.join(tmp, "floor.bin"), "wb") as f:
                    chunk = b"x" * (1 << 20)
                    left = out_bytes
                    while left > 0:
                        f.write(chunk[:min(left, len(chunk))])
                        left -= len(chunk)
                    f.flush()
                    os.fsync(f.fileno())
            return run

        def timed(fn):
            start = time.perf_counter()
            fn()
            return time.perf_counter() - start

        print(f"warehouse {wh_bytes / 1e6:.0f} MB, {ROWS} interviews x {NUMBERS + DATES + TEXTS} variables")
        tags = " / ".join(t for t, _ in binaries)
        print(f"| export (whole process) | wall {tags} | CPU {tags} | after the open {tags} "
              f"| peer | peer/ours | I/O floor | ours/floor | peak RSS {tags} |")
        print("|---" * 9 + "|")
        for name, export_type, file, peer in WHOLE_PROCESS_FORMATS:
            out = os.path.join(tmp, file)
            walls = {tag: [] for tag, _ in binaries}
            rss = {tag: [] for tag, _ in binaries}
            cpus = {tag: [] for tag, _ in binaries}
            phases = {tag: [] for tag, _ in binaries}
            peer_t, floor_t = [], []
            for _ in range(repeat):
                for tag, binary in binaries:
                    w, r, c, p = run_whole(binary, export_type, warehouse, out)
                    walls[tag].append(w)
                    rss[tag].append(r)
                    cpus[tag].append(c)
                    phases[tag].append(p)
                peer_t.append(timed(peers[peer]))
                floor_t.append(timed(floor(os.path.getsize(out))))
            t_after = median(walls["after"])
            t_peer, t_floor = median(peer_t), median(floor_t)
            def col(values):
                return " / ".join(f"{median(values[tag]):.2f} s" for tag, _ in binaries)

            print(f"| {name} | {col(walls)} | {col(cpus)} | {col(phases)}"
                  + f" | {peer} {t_peer:.2f} s | {t_peer / t_after:.2f} | {t_floor:.2f} s"
                  + f" | {t_after / t_floor:.2f} | "
                  + " / ".join(f"{max(rss[tag]):.0f} MiB" for tag, _ in binaries) + " |")


def main():
    args = sys.argv[1:]
    repeat = 3
    if "--repeat" in args:
        i = args.index("--repeat")
        repeat = int(args[i + 1])
        del args[i:i + 2]
    only_spss_db = "--spss-db" in args
    if only_spss_db:
        args.remove("--spss-db")
    whole = "--whole-process" in args
    if whole:
        args.remove("--whole-process")
    base = None
    if "--base" in args:
        i = args.index("--base")
        base = args[i + 1]
        del args[i:i + 2]
    build = args[0] if args else "build/bench"
    stata = "--stata-cpu" in args
    if stata:
        args.remove("--stata-cpu")
    print("cores:", os.cpu_count(), " load before:", os.getloadavg())
    if stata:
        stata_cpu(args[0] if args else "build/bench", base, repeat)
        return
    if whole:
        whole_process(build, base, repeat)
        print("load after:", os.getloadavg())
        return
    if only_spss_db:
        spss_db_anchors(build, repeat)
        print("load after:", os.getloadavg())
        return

    ours = {}
    for _ in range(repeat):
        for name, pattern in (("bench_xal", "Export"),
                              ("bench_data_file", "WriteInterviews|ReadAllValues|PlainSequential")):
            for key, entry in run_bench(build, name, pattern).items():
                if entry.get("error_occurred"):
                    sys.exit(f"{key}: {entry.get('error_message', 'failed')}")
                if key not in ours or seconds(entry) < seconds(ours[key]):
                    ours[key] = entry
    export = ours["BM_ExportToText/real_time"]
    data_bytes = int(export["data bytes"])
    text_bytes = int(export["text bytes"])

    with tempfile.TemporaryDirectory() as tmp:
        df = table()
        t_pandas = best(lambda: df.to_csv(os.path.join(tmp, "pandas.csv"), encoding="utf-16", index=False),
                        repeat)
        csv = os.path.join(tmp, "in.csv")
        df.to_csv(csv, index=False)
        meta = os.path.join(tmp, "meta.json")
        with open(meta, "w") as f:
            json.dump({"type": "SPSS", "variables": [
                {"type": "NUMERIC" if i < NUMBERS else "STRING", "name": c, "label": ""}
                for i, c in enumerate(df.columns)]}, f)
        sav = os.path.join(tmp, "in.sav")
        subprocess.run(["readstat", csv, meta, sav], check=True, capture_output=True)
        out_csv = os.path.join(tmp, "readstat.csv")

        def readstat():
            if os.path.exists(out_csv):
                os.remove(out_csv)
            subprocess.run(["readstat", sav, out_csv], check=True, capture_output=True)

        t_readstat = best(readstat, repeat)

        data = os.path.join(tmp, "data.bin")
        with open(data, "wb") as f:
            f.write(os.urandom(data_bytes))

        def io_floor():
            with open(data, "rb") as f:
                while f.read(1 << 20):
                    pass
            with open(os.path.join(tmp, "text.bin"), "wb") as f:
                chunk = b"x" * (1 << 20)
                left = text_bytes
                while left > 0:
                    f.write(chunk[:min(left, len(chunk))])
                    left -= len(chunk)
                f.flush()
                os.fsync(f.fileno())

        t_floor = best(io_floor, repeat)
        t_cat = best(lambda: subprocess.run(["cat", data], check=True, stdout=subprocess.DEVNULL), repeat)

    t_export = seconds(export)
    t_read = seconds(ours["BM_ReadAllValues/iterations:1/real_time"])
    t_read_threads = {n: seconds(ours[f"BM_ReadAllValuesThreads/{n}/iterations:1/real_time"]) for n in (4, 8)}
    t_write = seconds(ours["BM_WriteInterviews/iterations:1/real_time"])
    t_plain = seconds(ours["BM_PlainSequentialWrite/iterations:1/real_time"])
    values = ROWS * (NUMBERS + DATES + TEXTS)
    print(f"data file {data_bytes / 1e6:.0f} MB, text {text_bytes / 1e6:.0f} MB")
    print("| operation | ours | anchor | ratio | goal |")
    print("|---|---|---|---|---|")
    print(f"| export (open + text + fsync) | {t_export:.2f} s ({values / t_export / 1e6:.1f} M values/s) "
          f"| pandas {t_pandas:.2f} s | pandas/ours {t_pandas / t_export:.2f} | >= 3 |")
    print(f"| | | readstat .sav to csv {t_readstat:.2f} s | readstat/ours {t_readstat / t_export:.2f} | |")
    print(f"| | | I/O floor {t_floor:.2f} s | ours/floor {t_export / t_floor:.2f} | <= 3 |")
    print(f"| open + read every value, one thread | {t_read:.2f} s | cat {t_cat:.3f} s "
          f"| ours/cat {t_read / t_cat:.1f} | |")
    for n, t in t_read_threads.items():
        print(f"| open + read every value, {n} threads as the export reads | {t:.3f} s | cat {t_cat:.3f} s "
              f"| ours/cat {t / t_cat:.1f} | <= 3 |")
    print(f"| writing interviews | {t_write:.2f} s | plain write {t_plain:.2f} s "
          f"| ours/plain {t_write / t_plain:.1f} | <= 2 |")
    stata_anchor(build, repeat)
    spss_db_anchors(build, repeat)
    print("load after:", os.getloadavg())


def stata_anchor(build, repeat):
    """The Stata export beside pandas writing a table of the same shape with DataFrame.to_stata."""
    ours = None
    for _ in range(repeat):
        entry = run_bench(build, "bench_export_stata", "StataExport")["BM_WarehouseStataExport/real_time"]
        if entry.get("error_occurred"):
            sys.exit(f"BM_WarehouseStataExport: {entry.get('error_message', 'failed')}")
        if ours is None or seconds(entry) < seconds(ours):
            ours = entry
    k = pd.Series(range(ROWS))
    cols = {}
    for v in range(NUMBERS):
        n = k % 1000 + v
        cols[f"q{v}"] = n / 2 if v % 4 == 0 else n.astype("int32")
    for v in range(NUMBERS, NUMBERS + DATES):
        cols[f"q{v}"] = pd.Timestamp("2009-07-06") + pd.to_timedelta(k % 3000, unit="D")
    for v in range(NUMBERS + DATES, NUMBERS + DATES + TEXTS):
        cols[f"q{v}"] = "answer " + k.astype(str) + ", part " + str(v)
    df = pd.DataFrame(cols)
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "pandas.dta")
        t_pandas = best(lambda: df.to_stata(out, write_index=False, version=114,
                                            convert_dates={f"q{v}": "td" for v in range(NUMBERS, NUMBERS + DATES)}),
                        repeat)
    values = ROWS * (NUMBERS + DATES + TEXTS)
    t_ours = seconds(ours)
    print(f"| Stata export (.dta 114) | {t_ours:.2f} s ({values / t_ours / 1e6:.1f} M values/s) "
          f"| pandas to_stata {t_pandas:.2f} s ({values / t_pandas / 1e6:.1f} M values/s) "
          f"| pandas/ours {t_pandas / t_ours:.2f} | > 1 |")


if __name__ == "__main__":
    main()

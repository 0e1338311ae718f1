#!/usr/bin/python3
"""Runs Miv and the Qt floor alternately and prints medians, ranges and ratios.

Each pair runs the floor (A), then Miv (B), after a warm-up of both, on the
offscreen platform and under Xvfb without a window manager:

  in-process  miv_floor against miv_startup, both quitting on their first paint;
              each reports its time to first paint, counted from the moment
              just before it was started;
  real binary (Xvfb only) miv_floor --until-closed against app/miv itself, each
              closed through the window system (WM_DELETE_WINDOW) as soon as
              its window is mapped; time to the map as the X server reports it.

Whole-process wall time and peak resident memory come from wait4(). Then one
more in-process run of each side with miv_fontcount.so preloaded, which counts
the font engines and fontconfig's matches and sorts made before the first
paint: counts, unlike times, show a regression through a loaded machine. Then
the in-process latencies, from miv_latency (Google Benchmark), if it was built.
Last, memory over a long session: miv_boxsoak shows the input-error box 5,000
times under Xvfb (--boxes), each drawn and closed by its OK button, and reports
the heap in use and the resident set before and after.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SETTINGS = '[Startup]\nKurs="25,5"\nBeep=1\nBrowser=1\nBPath=/usr/bin/firefox\n'

# Medians of Miv over the floor in the same run, and in-process latencies.
RATIO_TARGET = 1.10
LATENCY_TARGETS_US = {
    'Label4_Click': 20.0,
    'Label5_Click': 20.0,
    'Loaders': 1000.0,
    'SaveSettings': 5000.0,
}


class Run:
    """One finished process: what it printed about itself, its wall time and peak memory."""

    def __init__(self, figures, wall_ms, rss_kib):
        self.figures = figures
        self.wall_ms = wall_ms
        self.rss_kib = rss_kib


def spawn(argv, env, closer=None):
    """Starts argv and waits for it; with closer, a miv_xclose that is already watching."""
    out_read, out_write = os.pipe()
    err = tempfile.TemporaryFile()
    t0 = time.monotonic_ns()
    env = dict(env, MIV_BENCH_T0_NS=str(t0))
    pid = os.posix_spawn(argv[0], argv, env, file_actions=[
        (os.POSIX_SPAWN_DUP2, out_write, 1),
        (os.POSIX_SPAWN_DUP2, err.fileno(), 2),
        (os.POSIX_SPAWN_CLOSE, out_read),
    ])
    os.close(out_write)
    _, status, usage = os.wait4(pid, 0)
    wall_ns = time.monotonic_ns() - t0
    with os.fdopen(out_read) as out:
        text = out.read()
    figures = {}
    for line in text.splitlines():
        key, sep, value = line.partition('=')
        if sep:
            figures[key] = float(value)
    if closer is not None:
        line = closer.communicate(timeout=30)[0]
        if not line.startswith('mapped_ns='):
            sys.exit(f'{argv[0]}: its window was not seen')
        figures['mapped_ms'] = (int(line.split('=')[1]) - t0) / 1e6
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        err.seek(0)
        sys.exit(f'{argv[0]} ended with {code}:\n{err.read().decode(errors="replace")}')
    return Run(figures, wall_ns / 1e6, usage.ru_maxrss)


def closer_for(build, title, env):
    closer = subprocess.Popen([os.path.join(build, 'bench', 'miv_xclose'), title], env=env,
                              stdout=subprocess.PIPE, text=True)
    if closer.stdout.readline().strip() != 'ready':
        sys.exit('miv_xclose could not watch the display')
    return closer


def alternate(pairs, warmup, floor, miv):
    """Runs floor() and miv() as A B A B ... after warm-up rounds; returns both lists of runs."""
    for _ in range(warmup):
        floor()
        miv()
    floors, mivs = [], []
    for _ in range(pairs):
        floors.append(floor())
        mivs.append(miv())
    return floors, mivs


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1280x1024x24',
                               '-nolisten', 'tcp', '-noreset'],
                              pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as displays:
        number = displays.readline().strip()
    if not number:
        sys.exit('Xvfb did not start')
    return server, ':' + number


def child_environment(folder):
    """A clean environment: a locale with the decimal comma, a store of our own."""
    locale = 'ru_RU.UTF-8'
    available = subprocess.run(['locale', '-a'], capture_output=True, text=True).stdout.lower().split()
    if 'ru_ru.utf8' not in available:
        locale = 'C.UTF-8'
    runtime = os.path.join(folder, 'runtime')
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return {
        'PATH': '/usr/bin:/bin',
        'HOME': folder,
        'LANG': locale,
        'LC_ALL': locale,
        'XDG_RUNTIME_DIR': runtime,
        'XDG_CONFIG_HOME': os.path.join(folder, 'config'),
        'XDG_CACHE_HOME': os.environ.get('XDG_CACHE_HOME', os.path.expanduser('~/.cache')),
    }


def seed(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as store:
        store.write(SETTINGS)


def summary(values):
    return statistics.median(values), min(values), max(values)


def row(table, label, unit, floors, mivs, ratio=True):
    floor_median, floor_low, floor_high = summary(floors)
    miv_median, miv_low, miv_high = summary(mivs)
    quotient = miv_median / floor_median if ratio and floor_median else None
    table.append((label, unit, floor_median, floor_low, floor_high, miv_median, miv_low, miv_high, quotient))


def print_table(table):
    print(f'{"figure":38} {"floor: median [range]":>26} {"Miv: median [range]":>26} {"Miv/floor":>10}')
    for label, unit, fm, fl, fh, mm, ml, mh, quotient in table:
        floor_text = f'{fm:7.1f} [{fl:.1f}–{fh:.1f}] {unit}'
        miv_text = f'{mm:7.1f} [{ml:.1f}–{mh:.1f}] {unit}'
        ratio_text = '' if quotient is None else f'{quotient:.3f}'
        mark = ''
        if quotient is not None and label.split(': ')[-1] in ('first paint', 'window mapped', 'peak memory'):
            mark = '  ok' if quotient <= RATIO_TARGET else f'  over {RATIO_TARGET:.2f}'
        print(f'{label:38} {floor_text:>26} {miv_text:>26} {ratio_text:>10}{mark}')


def print_breakdown(platform, floors, mivs):
    """Where the time to first paint goes, in medians since the start."""
    steps = [('main_ms', 'main() entered'), ('application_ms', 'QApplication made'),
             ('window_ms', 'window made'), ('first_paint_ms', 'first paint')]
    print(f'{platform}, medians since the start:')
    for key, name in steps:
        floor = statistics.median(r.figures[key] for r in floors)
        miv = statistics.median(r.figures[key] for r in mivs)
        print(f'  {name:36} floor {floor:7.2f} ms   Miv {miv:7.2f} ms')
    for key, name in [('form1_ms', 'Form1 made, Form_Load included'),
                      ('unload_ms', 'Form_Unload (SaveSettings), after the paint')]:
        print(f'  {name:36} {"":16} Miv {statistics.median(r.figures[key] for r in mivs):7.2f} ms alone')


FONT_COUNTS = [('font_engines', 'font engines'), ('fc_font_match', 'FcFontMatch calls'),
               ('fc_font_sort', 'FcFontSort calls')]


def print_font_counts(counts):
    """What the fonts cost before the first paint, counted, on each platform."""
    print('before the first paint, counted:')
    for platform, floor, miv in counts:
        for key, name in FONT_COUNTS:
            print(f'  {platform + ": " + name:36} floor {int(floor[key]):7d}      Miv {int(miv[key]):7d}')


def measure_platform(build, args, env, platform, table, breakdowns, counts, display=None):
    floor = os.path.join(build, 'bench', 'miv_floor')
    startup = os.path.join(build, 'bench', 'miv_startup')
    store = os.path.join(env['HOME'], 'startup.ini')
    env = dict(env, QT_QPA_PLATFORM=platform)
    if display:
        env['DISPLAY'] = display

    def run_floor():
        return spawn([floor], env)

    def run_startup():
        seed(store)
        return spawn([startup, store], env)

    floors, mivs = alternate(args.pairs, args.warmup, run_floor, run_startup)
    name = 'Xvfb' if display else platform
    row(table, f'{name}: first paint', 'ms', [r.figures['first_paint_ms'] for r in floors],
        [r.figures['first_paint_ms'] for r in mivs])
    row(table, f'{name}: wall time', 'ms', [r.wall_ms for r in floors], [r.wall_ms for r in mivs])
    row(table, f'{name}: peak memory', 'MiB', [r.rss_kib / 1024 for r in floors], [r.rss_kib / 1024 for r in mivs])
    breakdowns.append((name, floors, mivs))

    counter = os.path.join(build, 'bench', 'miv_fontcount.so')
    if os.path.exists(counter):
        counted = dict(env, LD_PRELOAD=counter)
        floor_figures = spawn([floor], counted).figures
        seed(store)
        counts.append((name, floor_figures, spawn([startup, store], counted).figures))

    if not display:
        return
    xclose = os.path.join(build, 'bench', 'miv_xclose')
    if not os.path.exists(xclose):
        print('(miv_xclose was not built: no Xlib headers; the real binary is left out)')
        return
    miv = os.path.join(build, 'app', 'miv')
    conf = os.path.join(env['XDG_CONFIG_HOME'], 'Miv', 'Miv.conf')

    def run_real_floor():
        return spawn([floor, '--until-closed'], env, closer_for(build, 'Floor', env))

    def run_real_miv():
        seed(conf)
        return spawn([miv], env, closer_for(build, 'Miv', env))

    floors, mivs = alternate(args.pairs, args.warmup, run_real_floor, run_real_miv)
    row(table, 'Xvfb, app/miv: window mapped', 'ms', [r.figures['mapped_ms'] for r in floors],
        [r.figures['mapped_ms'] for r in mivs])
    row(table, 'Xvfb, app/miv: wall time', 'ms', [r.wall_ms for r in floors], [r.wall_ms for r in mivs])
    row(table, 'Xvfb, app/miv: peak memory', 'MiB', [r.rss_kib / 1024 for r in floors],
        [r.rss_kib / 1024 for r in mivs])


def measure_latency(build, env):
    latency = os.path.join(build, 'bench', 'miv_latency')
    if not os.path.exists(latency):
        print('\n(miv_latency was not built: Google Benchmark, libbenchmark-dev, is not installed)')
        return
    result = subprocess.run([latency, '--benchmark_format=json', '--benchmark_repetitions=5',
                             '--benchmark_report_aggregates_only=true'],
                            env=dict(env, QT_QPA_PLATFORM='offscreen'), capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f'miv_latency ended with {result.returncode}:\n{result.stderr}')
    scale = {'ns': 1e-3, 'us': 1.0, 'ms': 1e3, 's': 1e6}
    print(f'\n{"in-process latency (median of 5)":38} {"time":>12} {"target":>10}')
    for entry in json.loads(result.stdout)['benchmarks']:
        if entry.get('aggregate_name') != 'median':
            continue
        if entry.get('error_occurred'):
            sys.exit(f'{entry["run_name"]}: {entry.get("error_message")}')
        name = entry['run_name']
        micros = entry['real_time'] * scale[entry['time_unit']]
        target = LATENCY_TARGETS_US.get(name)
        verdict = '' if target is None else (f'< {target:g} µs  ok' if micros < target else f'< {target:g} µs  over')
        print(f'{name:38} {micros:9.3f} µs {verdict:>10}')


def measure_boxes(build, env, display, boxes):
    """Memory per warning box over a long session: the heap in use and the resident set."""
    soak = os.path.join(build, 'bench', 'miv_boxsoak')
    rounds = 5
    result = subprocess.run([soak, os.path.join(env['HOME'], 'boxes.ini'), str(max(1, boxes // rounds)), str(rounds)],
                            env=dict(env, QT_QPA_PLATFORM='xcb', DISPLAY=display), capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f'miv_boxsoak ended with {result.returncode}:\n{result.stderr}')
    lines = [dict(field.split('=', 1) for field in line.split()) for line in result.stdout.splitlines()]
    first, last = lines[0], lines[-1]
    shown = int(last['boxes'])
    print(f'\nwarning boxes (Xvfb, {shown} after 200 warm-up): heap in use '
          f'{int(first["heap_bytes"]) / 1024:.0f} → {int(last["heap_bytes"]) / 1024:.0f} KiB, '
          f'{(int(last["heap_bytes"]) - int(first["heap_bytes"])) * 1000 / shown / 1024:+.1f} KiB per 1,000 boxes; '
          f'resident set {int(first["rss_kib"]) / 1024:.1f} → {int(last["rss_kib"]) / 1024:.1f} MiB')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', default='build-bench', help='the build folder (a Release build)')
    parser.add_argument('--pairs', type=int, default=20, help='measured A B pairs per figure (at least 10)')
    parser.add_argument('--warmup', type=int, default=3, help='A B pairs run first and not counted')
    parser.add_argument('--no-latency', action='store_true', help='leave out the Google Benchmark part')
    parser.add_argument('--boxes', type=int, default=5000, help='warning boxes for the memory soak (0: none)')
    args = parser.parse_args()
    if args.pairs < 10:
        parser.error('--pairs: at least 10')

    folder = tempfile.mkdtemp(prefix='miv-bench-')
    server = None
    try:
        env = child_environment(folder)
        table, breakdowns, counts = [], [], []
        measure_platform(args.build, args, env, 'offscreen', table, breakdowns, counts)
        server, display = start_xvfb()
        measure_platform(args.build, args, env, 'xcb', table, breakdowns, counts, display)
        print(f'{args.pairs} pairs after {args.warmup} warm-up pairs, {env["LANG"]}, '
              f'{os.cpu_count()} CPUs; target: Miv/floor ≤ {RATIO_TARGET:.2f} for first paint, map and memory\n')
        print_table(table)
        print()
        for platform, floors, mivs in breakdowns:
            print_breakdown(platform, floors, mivs)
        if counts:
            print_font_counts(counts)
        else:
            print('(miv_fontcount.so was not built: no fontconfig headers; the fonts are not counted)')
        if not args.no_latency:
            measure_latency(args.build, env)
        if args.boxes > 0:
            measure_boxes(args.build, env, display, args.boxes)
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()

#!/usr/bin/python3
"""Runs Miv and its two floors alternately and prints medians, ranges and ratios.

The floor is a Qt Widgets window of Miv's size with one label; the content
floor is Miv's window made of plain Qt widgets, with no behaviour. Each round
runs the floor, the content floor, then Miv, after warm-up rounds, on the
offscreen platform and under Xvfb without a window manager:

  in-process  miv_floor and miv_contentfloor against miv_startup, all quitting
              on their first paint; each reports its time to first paint,
              counted from the moment just before it was started;
  real binary (Xvfb only) the floors with --until-closed against app/miv
              itself, each closed through the window system (WM_DELETE_WINDOW)
              as soon as its window is mapped; time to the map as the X server
              reports it.

Whole-process wall time and peak resident memory come from wait4(). Then one
more in-process run of each side with miv_fontcount.so preloaded, which counts
the font engines and fontconfig's matches and sorts made before the first
paint, and one under callgrind, which counts the instructions up to the first
paint: counts, unlike times, show a regression through a loaded machine. Miv's
own cost is Miv against the content floor. Then the in-process latencies, from
miv_latency (Google Benchmark), if it was built.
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

# Medians of Miv over the content floor in the same run, and in-process latencies.
RATIO_TARGET = 1.10
SIDES = ('floor', 'content floor', 'Miv')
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


def alternate(rounds, warmup, *sides):
    """Runs the sides in turn, A B C A B C ..., after warm-up rounds; returns a list of runs per side."""
    for _ in range(warmup):
        for side in sides:
            side()
    runs = [[] for _ in sides]
    for _ in range(rounds):
        for side, kept in zip(sides, runs):
            kept.append(side())
    return runs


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


def row(table, label, unit, *sides):
    """One figure: each side's values (floor, content floor, Miv), summarised."""
    table.append((label, unit, [summary(values) for values in sides]))


def print_table(table):
    heads = ''.join(f' {side + ": median [range]":>28}' for side in SIDES)
    print(f'{"figure":34}{heads} {"Miv/content":>12} {"Miv/floor":>10}')
    for label, unit, sides in table:
        texts = ''.join(f' {f"{m:7.1f} [{low:.1f}–{high:.1f}] {unit}":>28}' for m, low, high in sides)
        floor, content, miv = (median for median, _, _ in sides)
        own = miv / content if content else None
        mark = ''
        if own is not None and label.split(': ')[-1] in ('first paint', 'instructions', 'window mapped',
                                                          'peak memory'):
            mark = '  ok' if own <= RATIO_TARGET else f'  over {RATIO_TARGET:.2f}'
        own_text = '' if own is None else f'{own:.3f}'
        floor_text = f'{miv / floor:.3f}' if floor else ''
        print(f'{label:34}{texts} {own_text:>12} {floor_text:>10}{mark}')


def print_breakdown(platform, runs):
    """Where the time to first paint goes, in medians since the start."""
    steps = [('main_ms', 'main() entered'), ('application_ms', 'QApplication made'),
             ('window_ms', 'window made'), ('first_paint_ms', 'first paint')]
    print(f'{platform}, medians since the start:')
    for key, name in steps:
        medians = '   '.join(f'{side} {statistics.median(r.figures[key] for r in kept):7.2f} ms'
                               for side, kept in zip(SIDES, runs))
        print(f'  {name:36} {medians}')
    for key, name in [('form1_ms', 'Form1 made, Form_Load included'),
                      ('unload_ms', 'Form_Unload (SaveSettings), after the paint')]:
        print(f'  {name:36} Miv {statistics.median(r.figures[key] for r in runs[-1]):7.2f} ms alone')


FONT_COUNTS = [('font_engines', 'font engines'), ('fc_font_match', 'FcFontMatch calls'),
               ('fc_font_sort', 'FcFontSort calls')]


def print_font_counts(counts):
    """What the fonts cost before the first paint, counted, on each platform."""
    print('before the first paint, counted:')
    for platform, figures in counts:
        for key, name in FONT_COUNTS:
            values = '   '.join(f'{side} {int(f[key]):4d}' for side, f in zip(SIDES, figures))
            print(f'  {platform + ": " + name:36} {values}')


def instructions(argv, env, folder):
    """Millions of instructions up to the first paint, counted by callgrind; None without valgrind."""
    valgrind = shutil.which('valgrind', path=env['PATH'])
    if not valgrind:
        return None
    out = os.path.join(folder, 'callgrind.out')
    for stale in (out, out + '.1'):
        if os.path.exists(stale):
            os.remove(stale)
    result = subprocess.run([valgrind, '--tool=callgrind', '--dump-before=miv::bench::firstPaintReached*',
                             f'--callgrind-out-file={out}', *argv], env=env, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f'{argv[0]} under callgrind ended with {result.returncode}:\n{result.stderr}')
    with open(out + '.1', encoding='utf-8') as dump:
        for line in dump:
            if line.startswith('summary:'):
                return int(line.split()[1]) / 1e6
    sys.exit(f'{argv[0]}: callgrind counted nothing up to the first paint')


def measure_platform(build, args, env, platform, table, breakdowns, counts, display=None):
    floor = os.path.join(build, 'bench', 'miv_floor')
    content = os.path.join(build, 'bench', 'miv_contentfloor')
    startup = os.path.join(build, 'bench', 'miv_startup')
    store = os.path.join(env['HOME'], 'startup.ini')
    env = dict(env, QT_QPA_PLATFORM=platform)
    if display:
        env['DISPLAY'] = display

    def run_floor():
        return spawn([floor], env)

    def run_content():
        return spawn([content], env)

    def run_startup():
        seed(store)
        return spawn([startup, store], env)

    runs = alternate(args.pairs, args.warmup, run_floor, run_content, run_startup)
    name = 'Xvfb' if display else platform
    row(table, f'{name}: first paint', 'ms', *([r.figures['first_paint_ms'] for r in kept] for kept in runs))
    row(table, f'{name}: wall time', 'ms', *([r.wall_ms for r in kept] for kept in runs))
    row(table, f'{name}: peak memory', 'MiB', *([r.rss_kib / 1024 for r in kept] for kept in runs))
    breakdowns.append((name, runs))

    seed(store)
    counted = [instructions(argv, env, env['HOME']) for argv in ([floor], [content], [startup, store])]
    if None not in counted:
        row(table, f'{name}: instructions', 'M', *([count] for count in counted))

    counter = os.path.join(build, 'bench', 'miv_fontcount.so')
    if os.path.exists(counter):
        preloaded = dict(env, LD_PRELOAD=counter)
        figures = [spawn([floor], preloaded).figures, spawn([content], preloaded).figures]
        seed(store)
        figures.append(spawn([startup, store], preloaded).figures)
        counts.append((name, figures))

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

    def run_real_content():
        return spawn([content, '--until-closed'], env, closer_for(build, 'Content floor', env))

    def run_real_miv():
        seed(conf)
        return spawn([miv], env, closer_for(build, 'Miv', env))

    runs = alternate(args.pairs, args.warmup, run_real_floor, run_real_content, run_real_miv)
    row(table, 'Xvfb, app/miv: window mapped', 'ms', *([r.figures['mapped_ms'] for r in kept] for kept in runs))
    row(table, 'Xvfb, app/miv: wall time', 'ms', *([r.wall_ms for r in kept] for kept in runs))
    row(table, 'Xvfb, app/miv: peak memory', 'MiB', *([r.rss_kib / 1024 for r in kept] for kept in runs))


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
    parser.add_argument('--pairs', type=int, default=20, help='measured rounds of the three sides per figure (at least 10)')
    parser.add_argument('--warmup', type=int, default=3, help='rounds run first and not counted')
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
        print(f'{args.pairs} rounds after {args.warmup} warm-up rounds, {env["LANG"]}, {os.cpu_count()} CPUs; '
              f'target: Miv/content floor ≤ {RATIO_TARGET:.2f} for first paint, instructions, map and memory\n')
        print_table(table)
        print()
        for platform, runs in breakdowns:
            print_breakdown(platform, runs)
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

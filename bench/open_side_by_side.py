#!/usr/bin/env python3
# Opening a large file, side by side with another hex editor, on the X server in $DISPLAY.
#
# Vexa opens the file from its file browser (the file clicked, then "Select File"); the other
# editor opens it from its command line, so its time includes its own start. Runs alternate,
# each right after the other program exits (the memory the other one gave back is what the
# next one gets) or after PAUSE seconds. An open is done when the process holds the whole file
# (resident memory >= its size) and its CPU time has not moved for 0.3 s; the time is taken at
# the last CPU tick. Prints every run and the medians.
#
#   xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" python3 bench/open_side_by_side.py
#
# Settings (environment): PEER, the other editor's command (default okteta, which must be
# installed); SIZE_MIB (default 1024) for the file made in $TMPDIR, or FILE for one of your
# own (alone in its folder, so that it is the file list's first entry); RUNS (default 5);
# PAUSE (default 0); VEXA, the program (default build/app/vexa-hex-editor).
import os, shlex, shutil, statistics, subprocess, sys, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VEXA = os.environ.get('VEXA', os.path.join(ROOT, 'build/app/vexa-hex-editor'))
PEER = shlex.split(os.environ.get('PEER', 'okteta'))
RUNS = int(os.environ.get('RUNS', '5'))
PAUSE = float(os.environ.get('PAUSE', '0'))
# In the main window's client coordinates, as in scripts/screenshots.
FILE_ITEM, SELECT_FILE = ('348', '206'), ('560', '429')
env = dict(os.environ, LC_ALL='C.UTF-8', QT_QPA_PLATFORM='xcb')


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout.strip()


def cpu_and_resident(pid):
    try:
        with open(f'/proc/{pid}/stat') as f:
            fields = f.read().rsplit(')', 1)[1].split()
        with open(f'/proc/{pid}/status') as f:
            rss = next(int(line.split()[1]) * 1024 for line in f if line.startswith('VmRSS'))
        return int(fields[11]) + int(fields[12]), rss
    except (OSError, StopIteration):
        return None, 0


def wait_until_open(pid, size, t0, limit=120):
    last_cpu, last_change = None, time.monotonic()
    while time.monotonic() - t0 < limit:
        cpu, rss = cpu_and_resident(pid)
        now = time.monotonic()
        if cpu != last_cpu:
            last_cpu, last_change = cpu, now
        if rss >= size and now - last_change >= 0.3:
            return last_change - t0
        time.sleep(0.005)
    sys.exit(f'not open after {limit} s')


def open_in_peer(path, size):
    t0 = time.monotonic()
    p = subprocess.Popen(PEER + [path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t = wait_until_open(p.pid, size, t0)
    p.terminate()
    p.wait()
    return t


def open_in_vexa(path, size):
    p = subprocess.Popen([VEXA], cwd=os.path.dirname(path), env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = ''
    for _ in range(600):
        window = run('xdotool', 'search', '--all', '--onlyvisible', '--pid', str(p.pid),
                     '--name', '^Vexa HEX Editor v[0-9]').split('\n')[0]
        if window:
            break
        time.sleep(0.05)
    if not window:
        sys.exit('the Vexa window did not show')
    time.sleep(1.0)
    run('xdotool', 'mousemove', '--sync', '--window', window, *FILE_ITEM, 'click', '1')
    time.sleep(0.5)
    run('xdotool', 'mousemove', '--sync', '--window', window, *SELECT_FILE)
    time.sleep(0.5)
    t0 = time.monotonic()
    run('xdotool', 'click', '1')
    t = wait_until_open(p.pid, size, t0)
    p.terminate()
    p.wait()
    return t


def main():
    for tool in ['xdotool', PEER[0], VEXA]:
        if not shutil.which(tool):
            sys.exit(f'{tool} is not installed')
    with tempfile.TemporaryDirectory() as scratch:
        path = os.environ.get('FILE')
        if not path:
            path = os.path.join(scratch, 'large.bin')
            block = bytes((i * 131 + 7) & 255 for i in range(1 << 20))
            with open(path, 'wb') as f:
                for _ in range(int(os.environ.get('SIZE_MIB', '1024'))):
                    f.write(block)
        size = os.path.getsize(path)
        with open(path, 'rb') as f:  # into the page cache, so that both read from memory
            while f.read(1 << 24):
                pass
        times = {'peer': [], 'vexa': []}
        for i in range(RUNS):
            for name, opener in (('peer', open_in_peer), ('vexa', open_in_vexa)):
                time.sleep(PAUSE)
                t = opener(os.path.abspath(path), size)
                times[name].append(t)
                label = PEER[0] if name == 'peer' else 'vexa'
                print(f'{label} run {i + 1}: {t:.3f} s (load average {os.getloadavg()[0]:.2f})', flush=True)
        peer, vexa = statistics.median(times['peer']), statistics.median(times['vexa'])
        print(f'medians of {RUNS} runs, {size / (1 << 20):.0f} MiB, pause {PAUSE:g} s: '
              f'{PEER[0]} {peer:.3f} s, vexa {vexa:.3f} s; {PEER[0]} / vexa = {peer / vexa:.2f}')


main()

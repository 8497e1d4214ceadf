#!/usr/bin/env bash
# Benchmark of browsit on a large file, beside less measured the same way in the same run: a
# generated 200 MB text file (2.45 million CR LF lines of 1 to 29 words); each program runs in a
# pseudo-terminal of 80 x 25; the time to the first screen is from the start of the program until
# its first screen has been written to the terminal completely (for browsit the end of its first
# frame, for less its prompt), and a page move is from sending the key until the new page has
# been written (the median of 40). Peak RSS is the program's VmHWM after the page moves. Each is
# run three times and the median run shown. The page cache is warm (the file is read once
# first). Needs python3.
#
#   bench/browsit_bench.sh [BROWSIT]     (default build/browsit; `make` builds it)
set -euo pipefail
browsit=$(realpath "${1:-build/browsit}")
work=$(mktemp -d /tmp/browsit-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
file=$work/big.txt

# Every 1000th line holds the word "zebra", so line 1,000,000 shows a marked word.
awk 'BEGIN {
  split("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi " \
        "rho sigma tau upsilon phi chi psi omega", w, " ")
  for (n = 1; n <= 2450000; n++) {
    s = "L" n; k = (n * 7) % 29
    for (i = 0; i < k; i++) s = s " " w[(n + i * 5) % 24 + 1]
    if (n % 1000 == 0) s = s " zebra"
    printf "%s\r\n", s
  }
}' > "$file"
cat "$file" > /dev/null
echo "file: $(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f MB (10^6 bytes)", b / 1e6 }'),"\
     "$(wc -l < "$file") lines; line 1,000,000 at the top"

python3 - "$browsit" "$file" <<'PY'
import fcntl, os, pty, select, struct, sys, termios, time

browsit, path = sys.argv[1], sys.argv[2]
PAGES = 40

def measure(argv, first_done, page_key, page_done):
    """Runs argv in an 80 x 25 pty: seconds to the first screen, the median page move, VmHWM KB."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ['TERM'] = 'xterm'
        os.environ.pop('LESS', None)
        os.execvp(argv[0], argv)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
    start = time.perf_counter()
    out = bytearray()
    def read_until(done, since):
        while not done(bytes(out[since:])):
            ready, _, _ = select.select([fd], [], [], 20)
            if not ready:
                raise SystemExit('no screen from %s: %r' % (argv[0], bytes(out[-200:])))
            out.extend(os.read(fd, 1 << 20))
    read_until(first_done, 0)
    first = time.perf_counter() - start
    moves = []
    for _ in range(PAGES):
        since = len(out)
        t = time.perf_counter()
        os.write(fd, page_key)
        read_until(page_done, since)
        moves.append(time.perf_counter() - t)
    with open('/proc/%d/status' % pid) as f:
        hwm = next(int(l.split()[1]) for l in f if l.startswith('VmHWM'))
    os.write(fd, b'q')
    try:
        while select.select([fd], [], [], 5)[0] and os.read(fd, 1 << 20):
            pass
    except OSError:
        pass
    os.waitpid(pid, 0)
    moves.sort()
    return first, moves[len(moves) // 2], hwm

# browsit draws each screen in one frame that ends by putting the cursor home (ESC [1;1H); its
# first frame is the whole screen, the key row last.
HOME = b'\x1b[1;1H'
def browsit_first(b):
    i = b.find(b'Find')
    return i >= 0 and HOME in b[i:]
def browsit_page(b):
    return HOME in b
# less ends every screen with its prompt.
def less_done(b):
    return b'BENCHREADY' in b

runs = [
    ('browsit FILE /1000000-1000040 /WRAP /H  ZEBRA (as the searcher starts it)',
     [browsit, path, '/1000000-1000040', '/WRAP', '/H', '', 'ZEBRA'],
     browsit_first, b'\x1b[6~', browsit_page),
    ('browsit FILE /1000000-1000040 (lines cut)', [browsit, path, '/1000000-1000040'],
     browsit_first, b'\x1b[6~', browsit_page),
    ('browsit FILE /1000000-1000040 /WRAP /H  YAK (no such word: all the rest is searched)',
     [browsit, path, '/1000000-1000040', '/WRAP', '/H', '', 'YAK'],
     browsit_first, b'\x1b[6~', browsit_page),
    ('less +1000000 FILE (lines wrapped)', ['less', '-PsBENCHREADY', '+1000000', path],
     less_done, b' ', less_done),
    ('less -S +1000000 FILE (lines cut)', ['less', '-S', '-PsBENCHREADY', '+1000000', path],
     less_done, b' ', less_done),
]
# Three runs each, one program after the other; the median run by its first screen.
for label, argv, first_done, key, page_done in runs:
    results = sorted(measure(argv, first_done, key, page_done) for _ in range(3))
    first, page, hwm = results[1]
    print('%s\n    first screen %6.1f ms   page move %5.2f ms   peak RSS %6.1f MB'
          % (label, first * 1000, page * 1000, hwm / 1024))
PY

"""A large file's text through the command surface, beside svn and cat alone.

Makes a repository holding one text file of --mb megabytes (non-ASCII letters, quotes, backslashes
and tabs on every line, so the JSON escaping has work to do) and times, as whole processes, in
interleaved rounds:

  - `svn_cat` of its URL through build/tests/tools/velmo-invoke, beside `svn cat URL`;
  - `read_file` of a checkout's copy through velmo-invoke, beside `svn cat URL` too (the aim's
    floor) and `cat FILE`;
  - `svn cat URL | cat`: svn writing into a pipe read at once, the least any caller that captures
    svn's output through a pipe can take (svn writes 16 KiB at a time, each a wake-up of the reader).

Prints each figure's median (wall and CPU time) and the paired ratios beside the aim (≤ 1.2×
`svn cat`), and
velmo-invoke's peak resident memory (one more run of each, through /usr/bin/time) beside the
file's size.

    python3 bench/commands/large_answer_bench.py [--mb 60] [--rounds 7]

Needs build/tests/tools/velmo-invoke (tools/build.sh), svn and svnadmin. Not a test: it prints
figures and passes no judgement; run it on a quiet machine.
"""

import argparse
import json
import os
import resource
import shutil
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
INVOKE = os.path.join(HERE, "..", "..", "build", "tests", "tools", "velmo-invoke")
AIM = 1.2


def make_file(root, megabytes):
    line = 'lorem ipsum dolor sit amet "citado" \\ tab\taquí ñandú €\n'
    seed = os.path.join(root, "seed")
    os.makedirs(seed)
    with open(os.path.join(seed, "grande.txt"), "w") as f:
        f.write(line * (megabytes * 1_000_000 // len(line.encode())))
    repo = os.path.join(root, "repo")
    subprocess.run(["svnadmin", "create", repo], check=True)
    url = "file://" + repo
    env = dict(os.environ, HOME=root)
    subprocess.run(["svn", "import", "-q", "-m", "grande", seed, url], check=True, env=env)
    wc = os.path.join(root, "wc")
    subprocess.run(["svn", "checkout", "-q", url, wc], check=True, env=env)
    return url + "/grande.txt", os.path.join(wc, "grande.txt")


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(command, stdin_text, env):
    """Wall time and CPU time (user + system, the child and what it waited for) in ms of one whole
    run, its output thrown away. On a shared machine the CPU time moves less with the load."""
    start, cpu_start = time.monotonic(), cpu_seconds()
    subprocess.run(command, input=stdin_text, env=env, stdout=subprocess.DEVNULL, check=True, text=True)
    return (time.monotonic() - start) * 1000, (cpu_seconds() - cpu_start) * 1000


def peak_memory_mb(run, env):
    """One more run's own peak resident memory, through /usr/bin/time: a child forked from this
    script would count the script's memory as its own."""
    command, stdin_text = run
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *command], input=stdin_text, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True, text=True)
    return int(done.stderr.strip().splitlines()[-1]) / 1024


def request(cmd, args):
    return json.dumps({"id": 1, "cmd": cmd, "args": args}) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--mb", type=int, default=60)
    parser.add_argument("--rounds", type=int, default=7)
    options = parser.parse_args()
    root = tempfile.mkdtemp(prefix="velmo-bench-")
    try:
        url, path = make_file(root, options.mb)
        env = dict(os.environ, HOME=root)
        runs = {
            "svn_cat (velmo-invoke)": ([INVOKE], request("svn_cat", {"target": url})),
            "read_file (velmo-invoke)": ([INVOKE], request("read_file", {"path": path})),
            "svn cat": (["svn", "cat", url], None),
            "cat": (["cat", path], None),
            "svn cat | cat": (["sh", "-c", 'svn cat "$0" | cat', url], None),
        }
        times = {name: [] for name in runs}
        cpu = {name: [] for name in runs}
        for _ in range(options.rounds):
            for name, (command, stdin_text) in runs.items():
                wall, used = timed(command, stdin_text, env)
                times[name].append(wall)
                cpu[name].append(used)
        velmo_runs = ("svn_cat (velmo-invoke)", "read_file (velmo-invoke)")
        peak = {name: peak_memory_mb(runs[name], env) for name in velmo_runs}
        print(f"a {os.path.getsize(path) / 1e6:.0f} MB text file, {options.rounds} interleaved rounds, medians"
              f" (load average {os.getloadavg()[0]:.1f})")
        for name, values in times.items():
            print(f"  {name:26} {statistics.median(values):7.0f} ms  (min {min(values):.0f}, max {max(values):.0f})"
                  f"  cpu {statistics.median(cpu[name]):5.0f} ms")
        for name in ("svn_cat (velmo-invoke)", "read_file (velmo-invoke)", "svn cat | cat"):
            ratio = statistics.median(a / b for a, b in zip(times[name], times["svn cat"]))
            cpu_ratio = statistics.median(a / b for a, b in zip(cpu[name], cpu["svn cat"]))
            beside = f"aim ≤ {AIM}" if name in velmo_runs else "no caller through a pipe gets below it"
            print(f"  {name} / svn cat, paired: {ratio:.2f} (cpu {cpu_ratio:.2f})     {beside}")
        for name, megabytes in peak.items():
            print(f"  {name} peak resident memory {megabytes:.0f} MB (the file: {options.mb} MB)")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()

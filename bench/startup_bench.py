#!/usr/bin/env python3
"""Start-up bench: the app against the least GTK 3 + WebKitGTK program (the floor)
and WebKitGTK's MiniBrowser, taken in turns (A B C A B C ...) in one run.

For each program and round it measures, from the spawn:
  load    time until the portal page's load event, reported by the page itself
          (its onload posts /loaded to the loopback portal, which notes the arrival);
  CPU     user + system CPU of the program's whole process tree until then, over the
          next seconds (the first paint comes after the load event) and over the idle
          seconds after those;
  memory  PSS of the tree at the load and after the idle time (shared pages divided among
          all their users, on the machine too), and USS (private pages only) after it.

The app only ever loads https://<compiled-in host>/login and trusts only the system's
certificate authorities, so the bench builds it for the host "localhost" in a build folder
of its own and runs everything in private mount and network namespaces: a throwaway CA is
bind-mounted over the system's bundle there, and the portal listens on port 443 of a
loopback interface nobody else sees. Nothing on the machine changes; when the bench ends,
the namespaces and every process in them go.

Each run gets its own Xvfb screen, D-Bus session and empty home and XDG folders.
Run as root (the namespaces need it):  python3 bench/startup_bench.py
"""

import argparse
import ctypes
import fcntl
import http.server
import os
import select
import shutil
import signal
import socket
import ssl
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import uuid

Repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SystemBundle = "/etc/ssl/certs/ca-certificates.crt"
X11SocketDir = "/tmp/.X11-unix"
PortalUrl = "https://localhost/login"
LoadLimit = 60.0  # seconds a program gets to load the page
ExitLimit = 5.0  # seconds a program gets to end after SIGTERM
ClockTicks = os.sysconf("SC_CLK_TCK")

# A login page of ordinary weight; its load event is the end of start-up.
LoginPage = """<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Kestrova - Sign in</title>
<style>
  body { margin: 0; font: 16px/1.5 sans-serif; background: #f3f5f8; color: #1b2430; }
  main { max-width: 360px; margin: 12vh auto; padding: 32px; background: #fff;
         border-radius: 8px; box-shadow: 0 2px 12px rgba(0, 0, 0, .12); }
  h1 { font-size: 24px; margin: 0 0 24px; }
  label { display: block; margin: 12px 0 4px; font-weight: 600; }
  input { width: 100%; box-sizing: border-box; padding: 8px; border: 1px solid #b8c0cc; border-radius: 4px; }
  button { margin-top: 24px; width: 100%; padding: 10px; border: 0; border-radius: 4px;
           background: #1f6feb; color: #fff; font-weight: 600; }
</style>
</head>
<body>
<main>
  <h1>Sign in to Kestrova</h1>
  <form method="post" action="/login">
    <label for="user">User name</label><input id="user" name="user" autocomplete="username">
    <label for="password">Password</label><input id="password" name="password" type="password" autocomplete="current-password">
    <button type="submit">Sign in</button>
  </form>
</main>
<script>
  window.addEventListener("load", () => fetch("/loaded?run=@RUN@", {method: "POST", cache: "no-store"}));
</script>
</body>
</html>
"""


# ---------------------------------------------------------------- outside the namespaces

def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=5, help="measured rounds per program (default 5)")
    parser.add_argument("--warmup", type=int, default=1, help="unmeasured rounds first (default 1)")
    parser.add_argument("--settle", type=float, default=2.0,
                        help="seconds after the load event for the first paint, before the idle time (default 2)")
    parser.add_argument("--idle", type=float, default=10.0, help="idle seconds measured after those (default 10)")
    parser.add_argument("--sandbox-off", action="store_true",
                        help="also run the app with WebKit's web process sandbox switched off (by WebKit's "
                             "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS, here only) to show what the sandbox costs")
    parser.add_argument("--build-dir", default=os.path.join(Repo, "build-bench-localhost"),
                        help="build folder for the app with portal host localhost and the floor")
    parser.add_argument("--inside", metavar="WORKDIR", help=argparse.SUPPRESS)
    return parser.parse_args()


def run_checked(argv, **kwargs):
    subprocess.run(argv, check=True, **kwargs)


def build(build_dir):
    run_checked(["cmake", "-S", Repo, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                 "-DKESTROVA_PORTAL_HOST=localhost", "-DKESTROVA_BUILD_TESTS=OFF",
                 "-DKESTROVA_BUILD_BENCHMARKS=ON"], stdout=subprocess.DEVNULL)
    run_checked(["cmake", "--build", build_dir, "-j", "2", "--target", "kestrova", "startup_floor"])


def make_certificates(workdir):
    """A throwaway CA, a server certificate for localhost it signed, and the system's
    bundle with that CA added, which the programs will see in place of the system's."""
    def path(name):
        return os.path.join(workdir, name)

    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run_checked(["openssl", "req", "-x509", *ec, "-keyout", path("ca.key"), "-out", path("ca.crt"), "-days", "2",
                 "-subj", "/CN=Kestrova start-up bench throwaway CA",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"], **quiet)
    run_checked(["openssl", "req", *ec, "-keyout", path("server.key"), "-out", path("server.csr"),
                 "-subj", "/CN=localhost"], **quiet)
    with open(path("server.ext"), "w") as ext:
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n"
                  "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    run_checked(["openssl", "x509", "-req", "-in", path("server.csr"), "-CA", path("ca.crt"),
                 "-CAkey", path("ca.key"), "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"),
                 "-out", path("server.crt")], **quiet)
    with open(path("bundle.crt"), "wb") as bundle:
        with open(SystemBundle, "rb") as system:
            bundle.write(system.read())
        with open(path("ca.crt"), "rb") as ca:
            bundle.write(ca.read())


def minibrowser_path():
    libdir = subprocess.run(["pkg-config", "--variable=libdir", "webkit2gtk-4.1"], capture_output=True,
                            text=True).stdout.strip()
    path = os.path.join(libdir, "webkit2gtk-4.1", "MiniBrowser")
    return path if os.access(path, os.X_OK) else None


def outside(args):
    if os.geteuid() != 0:
        sys.exit("startup_bench: run as root (it needs private mount and network namespaces)")
    for tool in ("cmake", "ninja", "openssl", "unshare", "mount", "Xvfb", "dbus-daemon", "pkg-config"):
        if not shutil.which(tool):
            sys.exit(f"startup_bench: {tool} is missing; run scripts/setup.sh first")
    build(args.build_dir)
    workdir = tempfile.mkdtemp(prefix="kestrova-startup-bench-")
    try:
        make_certificates(workdir)
        argv = ["unshare", "--mount", "--net", "--propagation", "private", "--",
                sys.executable, os.path.abspath(__file__), *sys.argv[1:], "--inside", workdir]
        return subprocess.run(argv).returncode
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


# ---------------------------------------------------------------- inside the namespaces

def bring_up_loopback():
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sH22x", b"lo", 0)
        flags = struct.unpack("16sH22x", fcntl.ioctl(s, siocgifflags, request))[1]
        fcntl.ioctl(s, siocsifflags, struct.pack("16sH22x", b"lo", flags | iff_up))


def become_subreaper():
    """Orphaned descendants (web processes whose parent died) come to the bench,
    so a run's clean-up finds every one of them."""
    pr_set_child_subreaper = 36
    if ctypes.CDLL(None, use_errno=True).prctl(pr_set_child_subreaper, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


class Portal:
    """The loopback HTTPS portal: serves the login page and notes when a run's
    page reports its load event."""

    def __init__(self, workdir):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(workdir, "server.crt"), os.path.join(workdir, "server.key"))
        context.set_alpn_protocols(["http/1.1"])
        self.run = None
        self.loaded_at = None
        self.loaded = threading.Event()
        portal = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            timeout = 30

            def reply(self, status, body=b"", content_type="text/html; charset=utf-8"):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                if self.path == "/login":
                    self.reply(200, LoginPage.replace("@RUN@", portal.run or "").encode())
                else:
                    self.reply(404, b"not found", "text/plain")

            def do_POST(self):
                now = time.monotonic()
                length = int(self.headers.get("Content-Length") or 0)
                if length:
                    self.rfile.read(length)
                if portal.run and self.path == f"/loaded?run={portal.run}" and not portal.loaded.is_set():
                    portal.loaded_at = now
                    portal.loaded.set()
                self.reply(204)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            address_family = socket.AF_INET6
            daemon_threads = True

            def server_bind(self):
                # One socket for 127.0.0.1 and ::1, whichever "localhost" the client tries.
                self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
                super().server_bind()

            def get_request(self):
                connection, address = self.socket.accept()
                # The handshake happens on the request's own thread.
                return context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False), address

        self.server = Server(("::", 443), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def expect(self, run):
        self.loaded.clear()
        self.loaded_at = None
        self.run = run


# Process tree accounting from /proc.

def read_stat(pid):
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    # fields[0] is the state (field 3 of proc(5)).
    return {"name": name, "state": fields[0], "ppid": int(fields[1]),
            "cpu": sum(int(v) for v in fields[11:15]) / ClockTicks}  # utime stime cutime cstime


def process_table():
    table = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                table[int(entry)] = read_stat(entry)
            except (FileNotFoundError, ProcessLookupError, ValueError):
                pass
    return table


def descendants(root, table):
    """root and every process below it, excluding zombies (their time is in the parent's
    cutime/cstime once reaped)."""
    children = {}
    for pid, info in table.items():
        children.setdefault(info["ppid"], []).append(pid)
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        if pid in table and table[pid]["state"] != "Z":
            found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def memory_kib(pid):
    """(PSS, USS) of a process: its pages, shared ones divided among their users, and
    its private pages only."""
    values = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("Pss", "Private_Clean", "Private_Dirty"):
                    values[key] = int(rest.split()[0])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return values.get("Pss", 0), values.get("Private_Clean", 0) + values.get("Private_Dirty", 0)


def tree_sample(root):
    """CPU seconds, PSS and USS KiB of the tree, and its process ids, by process name."""
    table = process_table()
    by_name = {}
    for pid in descendants(root, table):
        pss, uss = memory_kib(pid)
        totals = by_name.setdefault(table[pid]["name"], {"cpu": 0.0, "pss": 0, "uss": 0, "pids": set()})
        totals["pids"].add(pid)
        totals["cpu"] += table[pid]["cpu"]
        totals["pss"] += pss
        totals["uss"] += uss
    return by_name


def stop_all_descendants():
    """SIGTERM, then SIGKILL, to everything the bench started, and reap it all."""
    me = os.getpid()
    for sig in (signal.SIGTERM, signal.SIGKILL):
        pids = [p for p in descendants(me, process_table()) if p != me]
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + ExitLimit
        while pids and time.monotonic() < deadline:
            reap()
            table = process_table()
            pids = [p for p in pids if p in table and table[p]["state"] != "Z"]
            time.sleep(0.05)
    reap()


def reap():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def read_line_from(fd, limit):
    """One line a helper writes to `fd` once it is ready, or None after `limit` seconds."""
    data = b""
    deadline = time.monotonic() + limit
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            return None
        chunk = os.read(fd, 256)
        if not chunk:
            return None
        data += chunk
    return data.decode().strip()


def start_helper(argv, env, log):
    """Starts Xvfb or dbus-daemon, which write their address to the descriptor
    given last once ready."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(argv + [str(write_end)], pass_fds=(write_end,), env=env, stdin=subprocess.DEVNULL,
                               stdout=log, stderr=log)
    os.close(write_end)
    line = read_line_from(read_end, 30)
    os.close(read_end)
    if line is None:
        raise RuntimeError(f"{argv[0]} did not start")
    return process, line


class RunFailed(Exception):
    pass


def run_once(portal, argv, session, shader_cache, settle, idle):
    home = os.path.join(session, "home")
    env = {
        "PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
        "LANG": "C.UTF-8",
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, ".local/share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_STATE_HOME": os.path.join(home, ".local/state"),
        "XDG_RUNTIME_DIR": os.path.join(session, "run"),
    }
    for key in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"):
        os.makedirs(env[key])
    os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
    # Xvfb renders with Mesa's llvmpipe, whose first start compiles shaders for a second
    # of CPU after the load; a machine's later starts find them in Mesa's cache. All runs
    # share one cache, in its usual place, the only one the web process sandbox lets in.
    run_cache = os.path.join(env["XDG_CACHE_HOME"], "mesa_shader_cache")
    os.mkdir(run_cache)
    run_checked(["mount", "--bind", shader_cache, run_cache])
    with open(os.path.join(session, "helpers.log"), "wb") as helpers_log, \
            open(os.path.join(session, "program.log"), "wb") as program_log:
        try:
            _, display = start_helper(["Xvfb", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-displayfd"],
                                      env, helpers_log)
            env["DISPLAY"] = ":" + display
            _, bus = start_helper(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                   f"--address=unix:path={session}/bus", "--print-address"], env, helpers_log)
            env["DBUS_SESSION_BUS_ADDRESS"] = bus

            portal.expect(uuid.uuid4().hex)
            spawned_at = time.monotonic()
            program = subprocess.Popen(argv, env=env, cwd=session, stdin=subprocess.DEVNULL,
                                       stdout=program_log, stderr=program_log)
            deadline = spawned_at + LoadLimit
            while not portal.loaded.wait(0.05):
                if program.poll() is not None:
                    raise RunFailed(f"it ended with status {program.returncode} before the page loaded")
                if time.monotonic() > deadline:
                    raise RunFailed(f"no load event within {LoadLimit:g} s")
            loaded_at = portal.loaded_at
            samples = {"load": tree_sample(program.pid)}
            time.sleep(max(0.0, loaded_at + settle - time.monotonic()))
            samples["settled"] = tree_sample(program.pid)
            time.sleep(max(0.0, loaded_at + settle + idle - time.monotonic()))
            samples["idle"] = tree_sample(program.pid)
            ended = [f"{name} ({pid})" for name, v in samples["load"].items()
                     for pid in sorted(v["pids"] - samples["idle"].get(name, {"pids": set()})["pids"])]
            if ended:
                # A crashed web process takes its memory and CPU out of the figures.
                raise RunFailed("after the load, " + ", ".join(ended) + " ended")
            return {"load_ms": (loaded_at - spawned_at) * 1000, "samples": samples}
        finally:
            portal.expect(None)
            stop_all_descendants()
            run_checked(["umount", "--lazy", run_cache])


def measures(samples, names=None):
    """The run's figures from its three samples, for the processes named or the whole tree."""
    def total(at, key):
        return sum(v[key] for name, v in samples[at].items() if names is None or name in names)

    return {"cpu": total("load", "cpu") * 1000,
            "settle": (total("settled", "cpu") - total("load", "cpu")) * 1000,
            "idle": (total("idle", "cpu") - total("settled", "cpu")) * 1000,
            "pss_load": total("load", "pss") / 1024,
            "pss": total("idle", "pss") / 1024,
            "uss": total("idle", "uss") / 1024}


def table_row(label, cells, width=24):
    return f"{label:<22}" + "".join(f"{cell:>{width}}" for cell in cells)


def ratio_cell(figures, floor_figures, key):
    """Ratio of the medians, and the median of the ratios of runs of the same round."""
    floor = {f["round"]: f[key] for f in floor_figures}
    if not statistics.median(floor.values()):
        return "-"
    paired = [f[key] / floor[f["round"]] for f in figures if floor.get(f["round"])]
    median_ratio = statistics.median(f[key] for f in figures) / statistics.median(floor.values())
    return f"{median_ratio:.3f} ({statistics.median(paired):.3f})" if paired else f"{median_ratio:.3f}"


def print_report(programs, results, args, load_average):
    names = [name for name, _ in programs if results[name]]
    labels = {
        "load_ms": "load event, ms",
        "cpu": "CPU to load, ms",
        "settle": f"CPU next {args.settle:g} s, ms",
        "idle": f"CPU idle {args.idle:g} s, ms",
        "pss_load": "PSS at load, MiB",
        "pss": "PSS after idle, MiB",
        "uss": "USS after idle, MiB",
    }
    figures = {name: [{"round": r["round"], "load_ms": r["load_ms"], **measures(r["samples"])} for r in results[name]]
               for name in names}
    others = [name for name in names if name != "floor"]
    print(f"\nMedian (min-max) of {args.rounds} rounds, taken in turns after {args.warmup} unmeasured.")
    print(f"CPU is user+system of the process tree; the idle time starts {args.settle:g} s after the load event.")
    print(f"Machine load average (1 min) at the start {load_average[0]:.1f}, at the end {os.getloadavg()[0]:.1f};")
    print("other work on the machine stretches the wall-clock times.")
    print(table_row("", names))
    for key, label in labels.items():
        values = {name: [f[key] for f in figures[name]] for name in names}
        print(table_row(label, [f"{statistics.median(v):.1f} ({min(v):.1f}-{max(v):.1f})" for v in values.values()]))

    if "floor" in figures and others:
        print("\nRatios to the floor: of the medians (and the median of each round's own ratio, which")
        print("the machine's changing load affects less).")
        print(table_row("", [f"{name}/floor" for name in others]))
        for key, label in labels.items():
            print(table_row(label, [ratio_cell(figures[name], figures["floor"], key) for name in others]))

    print(f"\nBy process name, medians (CPU ms; memory MiB after idle). The app's main thread is named \"main\".")
    keys = ("cpu", "settle", "idle", "pss", "uss")
    print(f"    {'':<18}" + "".join(f"{labels[key].split(',')[0]:>20}" for key in keys))
    for name in names:
        print(f"  {name}")
        processes = sorted({p for r in results[name] for sample in r["samples"].values() for p in sample})
        for process in processes:
            per_run = [measures(r["samples"], {process}) for r in results[name]]
            print(f"    {process:<18}" + "".join(f"{statistics.median(m[key] for m in per_run):>20.1f}" for key in keys))


def inside(args):
    workdir = args.inside
    bring_up_loopback()
    run_checked(["mount", "--bind", os.path.join(workdir, "bundle.crt"), SystemBundle])
    # The bench's displays' sockets, apart from other X servers on the machine: the web
    # process sandbox reaches a display by this path, and another server taking the same
    # display number in another network namespace would otherwise answer it.
    os.makedirs(X11SocketDir, mode=0o1777, exist_ok=True)
    run_checked(["mount", "-t", "tmpfs", "-o", "mode=1777", "bench-x11", X11SocketDir])
    become_subreaper()
    # The machine may be busy with other work; the programs under test (and the
    # portal and displays they wait on) come first, so wall-clock times are theirs.
    os.nice(-20)
    portal = Portal(workdir)

    app = os.path.join(args.build_dir, "src", "app", "kestrova")
    programs = [("app", [app]), ("floor", [os.path.join(args.build_dir, "bench", "startup_floor"), PortalUrl])]
    minibrowser = minibrowser_path()
    if minibrowser:
        programs.append(("MiniBrowser", [minibrowser, PortalUrl]))
    else:
        print("startup_bench: WebKitGTK's MiniBrowser (package libwebkit2gtk-4.1-0) is not there; skipping it")
    if args.sandbox_off:
        programs.append(("app-nosandbox", ["env", "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1", app]))

    shader_cache = os.path.join(workdir, "mesa_shader_cache")
    os.mkdir(shader_cache)
    results = {name: [] for name, _ in programs}
    failures = 0
    load_average = os.getloadavg()
    for round_number in range(args.warmup + args.rounds):
        measured = round_number >= args.warmup
        for name, argv in programs:
            session = tempfile.mkdtemp(prefix="run-", dir=workdir)
            label = f"round {round_number + 1 - args.warmup}" if measured else "warm-up"
            try:
                result = run_once(portal, argv, session, shader_cache, args.settle, args.idle)
            except RunFailed as failure:
                failures += 1
                with open(os.path.join(session, "program.log"), errors="replace") as log:
                    tail = log.read()[-2000:]
                print(f"{label:>9} {name:<12} failed: {failure}; its output:\n{tail}", flush=True)
            else:
                m = measures(result["samples"])
                print(f"{label:>9} {name:<12} load {result['load_ms']:7.1f} ms  cpu {m['cpu']:7.1f} ms  "
                      f"then {m['settle']:6.1f} ms  idle {m['idle']:6.1f} ms  "
                      f"pss {m['pss_load']:6.1f}/{m['pss']:6.1f} MiB", flush=True)
                if measured:
                    results[name].append({"round": round_number, **result})
            shutil.rmtree(session, ignore_errors=True)
    print_report(programs, results, args, load_average)
    return 1 if failures else 0


def main():
    args = parse_args()
    return inside(args) if args.inside else outside(args)


if __name__ == "__main__":
    sys.exit(main())

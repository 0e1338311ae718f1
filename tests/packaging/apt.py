#!/usr/bin/env python3
"""apt.py PACKAGE_DIR APP_ID

Miv as a user gets it: installs the Debian package that build-deb.sh built
from debian/ into PACKAGE_DIR (debian_package checks it with lintian) with
apt-get, so that its dependencies resolve as on a user's machine, starts the installed /usr/bin/miv in a real X session (Xvfb with
openbox, through the end-to-end driver), checks the menu entry, the icons and
the metainfo where the desktop looks for them, then removes and purges the
package and checks that only the user's settings are left. Exit 77 (skipped)
where it cannot run as root with apt-get, or where a miv is installed already.
"""

import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# The driver starts the installed program, never the build's.
os.environ["MIV_E2E_BINARY"] = "/usr/bin/miv"
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
import mivdriver as d  # noqa: E402

APT_ENV = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DEBIAN_FRONTEND": "noninteractive", "LC_ALL": "C.UTF-8"}
# Another dpkg run, such as an install by test.sh, is waited for rather than failed on.
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=120"]


# Well inside CTest's TIMEOUT, which would kill the script before it could remove the package.
BUDGET = 150


class Failed(Exception):
    pass


def out_of_time(signum, frame):
    raise Failed("out of time" if signum == signal.SIGALRM else f"signal {signum}")


def skip(why):
    print(f"skipped: {why}")
    sys.exit(d.SKIP)


def run(argv, check=True, timeout=240):
    result = subprocess.run(argv, env=APT_ENV, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=timeout)
    if check and result.returncode != 0:
        raise Failed(f"{' '.join(argv)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


def installed():
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "miv"], env=APT_ENV, capture_output=True, text=True)
    return result.returncode == 0 and "installed" in result.stdout.split()[-1:]


def check_overrides():
    with open("/usr/share/lintian/overrides/miv") as file:
        lines = [line.strip() for line in file if line.strip()]
    for before, line in zip([""] + lines, lines):
        if not line.startswith("#") and not before.startswith("#"):
            raise Failed(f"the lintian override '{line}' gives no reason")


def desktop_entry(path):
    with open(path, encoding="utf-8") as file:
        lines = file.read().splitlines()
    if lines[:1] != ["[Desktop Entry]"]:
        raise Failed(f"{path} does not begin with [Desktop Entry]")
    return dict(line.split("=", 1) for line in lines[1:] if "=" in line and not line.startswith("#"))


def check_desktop(app_id):
    """The menu, the icon theme and the software centre find Miv under /usr/share, as installed."""
    entry_path = f"/usr/share/applications/{app_id}.desktop"
    entry = desktop_entry(entry_path)
    if shutil.which(entry.get("Exec", "").split(" ")[0], path="/usr/bin:/bin") != "/usr/bin/miv":
        raise Failed(f"the menu entry's Exec={entry.get('Exec')} is not the installed /usr/bin/miv")
    for size in (16, 32):
        icon = f"/usr/share/icons/hicolor/{size}x{size}/apps/{entry.get('Icon')}.png"
        with open(icon, "rb") as file:
            if file.read(8) != b"\x89PNG\r\n\x1a\n":
                raise Failed(f"{icon}, the menu entry's icon, is not a PNG")
    with open(f"/usr/share/metainfo/{app_id}.metainfo.xml", encoding="utf-8") as file:
        if f'<launchable type="desktop-id">{app_id}.desktop</launchable>' not in file.read():
            raise Failed(f"the metainfo does not launch {app_id}.desktop")
    if shutil.which("desktop-file-validate"):
        run(["desktop-file-validate", entry_path])


def check_window(workdir):
    """The installed miv shows its window in a real X session, closes by its close box and saves."""
    os.makedirs(workdir)
    display = d.Display(workdir)
    try:
        display.start()
        miv = d.Miv(display, os.path.join(workdir, "home"))
        try:
            miv.start()
            width, height = miv.size()
            if (width, height) != d.CLIENT_SIZE:
                raise Failed(f"the installed miv's window is {width}x{height}, not {d.CLIENT_SIZE}")
            # A change for the close to save: one with nothing changed stores nothing.
            miv.set_field("txtK", "31")
            miv.close_box()
            status = miv.wait_ended()
            if status != 0:
                raise Failed(f"the installed miv ended with {status}: {miv.output()}")
        finally:
            miv.stop()
        return miv.settings_path
    finally:
        display.stop()


def main():
    packages, app_id = sys.argv[1:3]
    if os.geteuid() != 0:
        skip("installing a package needs root")
    for tool in ("apt-get", "dpkg", "dpkg-query"):
        if not shutil.which(tool, path=APT_ENV["PATH"]):
            skip(f"{tool} is not installed (scripts/packages.sh lists its package)")
    # CTest's lock serialises one test run; another checkout's run on this machine waits here.
    lock = open("/run/lock/miv-apt-test.lock" if os.path.isdir("/run/lock") else "/tmp/miv-apt-test.lock", "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    if installed() or os.path.lexists("/usr/bin/miv"):
        skip("a miv is installed on this machine already, and this test would replace it")
    missing = [tool for tool in d.TOOLS if not shutil.which(tool, path=d.TOOL_PATH)]
    if missing:
        skip(f"missing {' '.join(missing)} for the X session (./test.sh installs them)")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, out_of_time)
    signal.alarm(BUDGET)
    work = tempfile.mkdtemp(prefix="miv-apt-")
    # The package is read by apt's unprivileged download user too.
    os.chmod(work, 0o755)
    ours = False
    try:
        with open(os.path.join(packages, "deb")) as file:
            deb = file.read().strip()
        # apt's unprivileged download user reads the package from a folder it can enter.
        shutil.copy(deb, work)
        deb = os.path.join(work, os.path.basename(deb))
        os.chmod(deb, 0o644)
        ours = True
        # What it recommends would outlive the removal on this machine; Miv runs without it.
        run(APT + ["--no-install-recommends", "install", deb])
        files = [path for path in run(["dpkg", "-L", "miv"]).splitlines()
                 if os.path.isfile(path) or os.path.islink(path)]
        for wanted in ("/usr/bin/miv", "/usr/share/man/man1/miv.1.gz", "/usr/share/doc/miv/copyright",
                       "/usr/share/doc/miv/changelog.gz", "/usr/share/lintian/overrides/miv"):
            if wanted not in files:
                raise Failed(f"the installed package has no {wanted}: {files}")
        check_overrides()
        check_desktop(app_id)
        settings = check_window(os.path.join(work, "x"))

        run(APT + ["remove", "miv"])
        # Whatever remove kept of a removed package, purge takes; Miv has no conffiles to keep.
        run(["dpkg", "--purge", "miv"])
        ours = False
        left = [path for path in files + ["/usr/share/doc/miv"] if os.path.lexists(path)]
        if left:
            raise Failed(f"removing the package left {left}")
        if installed():
            raise Failed("dpkg still counts miv as installed")
        if not os.path.isfile(settings):
            raise Failed(f"removing the package took the user's settings {settings} with it")
        print(f"{os.path.basename(deb)}: installed {len(files)} files, ran, removed all of them")
        return 0
    except (Failed, AssertionError) as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        # The purge must run to its end, never be cut short by the budget or a signal.
        signal.alarm(0)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        if ours:
            subprocess.run(APT + ["purge", "miv"], env=APT_ENV, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=45)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

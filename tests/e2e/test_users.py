"""The settings store among users: only the user's own files are read or written.

Run as root, it makes two users of its own for the run and removes them afterwards;
anywhere else it skips. Miv runs on the offscreen platform and is closed by SIGTERM,
which saves as any close does; what the settings file and standard error show is
what is checked. Where a close must have something to save, miv_changed runs: Miv
with a window in which the user changed the rate, the beep switch and the browser.
The users run copies of both from the test's own folder, which they can reach
wherever the checkout is.
"""

import ctypes
import fcntl
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SKIP = 77
BINARY = os.environ.get("MIV_E2E_BINARY", "")
CHANGED = os.environ.get("MIV_E2E_CHANGED", "")
LOCALE = os.environ.get("MIV_E2E_LOCALE", "ru_RU.UTF-8")
TIMEOUT = 20


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as listed:
            return [int(child) for child in listed.read().split()]
    except FileNotFoundError:
        return []


def handles_sigterm(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) >> (signal.SIGTERM - 1) & 1
    except FileNotFoundError:
        pass
    return False


class User:
    """A user of the test's own, with a home folder of its own in the temporary folder, as
    the sticky temporary folder lets a user have one there that others cannot swap."""

    def __init__(self, name):
        self.name = name
        self.home = tempfile.mkdtemp(prefix=name + "-")
        os.chmod(self.home, 0o755)
        subprocess.run(["useradd", "--no-create-home", "--home-dir", self.home, "--shell", "/usr/sbin/nologin",
                        "--user-group", name], check=True, stdin=subprocess.DEVNULL)
        entry = pwd.getpwnam(name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        os.chown(self.home, self.uid, self.gid)
        self.settings = os.path.join(self.home, ".config", "Miv", "Miv.conf")

    def remove(self):
        subprocess.run(["userdel", self.name], check=False, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.home, ignore_errors=True)

    def make(self, path, content=None, mode=0o644):
        """A folder (content None) or file of this user's, with the folders on its way."""
        folder = path if content is None else os.path.dirname(path)
        missing = []
        while not os.path.exists(folder):
            missing.insert(0, folder)
            folder = os.path.dirname(folder)
        for folder in missing:
            os.mkdir(folder, 0o755)
            os.chown(folder, self.uid, self.gid)
        if content is not None:
            with open(path, "wb") as file:
                file.write(content)
            os.chown(path, self.uid, self.gid)
            os.chmod(path, mode)

    def become(self):
        """For preexec_fn: the rest of the child runs as this user."""
        os.setgroups([])
        os.setgid(self.gid)
        os.setuid(self.uid)


def exchange(first, second):
    """Swaps two entries of one folder in one step, as renameat2(RENAME_EXCHANGE) does."""
    libc = ctypes.CDLL(None, use_errno=True)
    at_fdcwd, rename_exchange = -100, 2
    if libc.renameat2(at_fdcwd, os.fsencode(first), at_fdcwd, os.fsencode(second), rename_exchange) != 0:
        raise OSError(ctypes.get_errno(), "renameat2")


def read(path):
    with open(path, "rb") as file:
        return file.read()


class UsersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="miv-users-")
        os.chmod(cls.folder, 0o755)
        # What the users run, where they can reach it: the checkout may be in a folder they cannot enter.
        cls.miv = shutil.copy(BINARY, os.path.join(cls.folder, "miv"))
        cls.changed = shutil.copy(CHANGED, os.path.join(cls.folder, "miv_changed"))
        tag = str(os.getpid())
        cls.user = User("mivtest-a" + tag)
        cls.other = User("mivtest-b" + tag)

    @classmethod
    def tearDownClass(cls):
        cls.user.remove()
        cls.other.remove()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        for user in (self.user, self.other):
            shutil.rmtree(os.path.join(user.home, ".config"), ignore_errors=True)

    def run_miv(self, home, as_user=None, changed=False, config=None, wrapper=()):
        """Starts Miv (with changed, one with something to save) with `home` as its home, and `config`
        as its XDG_CONFIG_HOME, under `wrapper`; closes it by SIGTERM; its exit status and standard error."""
        runtime = tempfile.mkdtemp(prefix="miv-runtime-", dir=self.folder)
        environment = {"PATH": "/usr/bin:/bin", "HOME": home, "QT_QPA_PLATFORM": "offscreen", "LC_ALL": LOCALE,
                       "LANG": LOCALE, "XDG_RUNTIME_DIR": runtime}
        if config:
            environment["XDG_CONFIG_HOME"] = config
        if as_user:
            os.chown(runtime, as_user.uid, as_user.gid)
        os.chmod(runtime, 0o700)
        command = [self.changed, "31", "/opt/changed"] if changed else [self.miv]
        miv = subprocess.Popen([*wrapper, *command], env=environment, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               preexec_fn=as_user.become if as_user else None)
        try:
            deadline = time.monotonic() + TIMEOUT
            pid = miv.pid
            while not handles_sigterm(pid):
                if wrapper:
                    pid = next(iter(children(miv.pid)), miv.pid)
                self.assertIsNone(miv.poll(), "Miv ended before it was closed")
                self.assertLess(time.monotonic(), deadline, "Miv does not handle SIGTERM")
                time.sleep(0.05)
            os.kill(pid, signal.SIGTERM)
            _, errors = miv.communicate(timeout=TIMEOUT)
        finally:
            if miv.poll() is None:
                miv.kill()
                miv.wait()
        return miv.returncode, errors.decode(errors="replace")

    # Root with a user's environment (sudo -E miv) neither reads nor replaces that user's file.
    def test_root_with_a_users_environment_leaves_their_settings_alone(self):
        old = b"[Startup]\nKurs=99\nBrowser=2\nBPath=/tmp/not-for-root\n"
        self.user.make(self.user.settings, old)
        status, errors = self.run_miv(self.user.home)
        self.assertEqual(status, 1, errors)
        self.assertIn("принадлежит другому пользователю", errors)
        self.assertEqual(read(self.user.settings), old)
        self.assertEqual(os.listdir(os.path.dirname(self.user.settings)), ["Miv.conf"])

    def test_root_makes_no_folder_in_a_users_home(self):
        self.user.make(os.path.join(self.user.home, ".config"))
        status, errors = self.run_miv(self.user.home)
        self.assertEqual(status, 1, errors)
        self.assertIn("принадлежит другому пользователю", errors)
        self.assertEqual(os.listdir(os.path.join(self.user.home, ".config")), [])

    # Root follows no link that the user planted to a root-only file.
    def test_root_follows_no_link_a_user_planted(self):
        secret_folder = tempfile.mkdtemp(prefix="root-only-", dir=self.folder)
        os.chmod(secret_folder, 0o700)
        secret = os.path.join(secret_folder, "secret")
        with open(secret, "wb") as file:
            file.write(b"root's own\n")
        os.chmod(secret, 0o600)
        self.user.make(os.path.dirname(self.user.settings))
        os.symlink(secret, self.user.settings)
        os.lchown(self.user.settings, self.user.uid, self.user.gid)
        status, errors = self.run_miv(self.user.home)
        self.assertEqual(status, 1, errors)
        self.assertIn("принадлежит другому пользователю", errors)
        self.assertEqual(read(secret), b"root's own\n")
        self.assertTrue(os.path.islink(self.user.settings))

    def test_a_user_reads_no_file_of_another(self):
        # The other user's file, shared with all, through a link in the user's own folder.
        shared = os.path.join(self.other.home, "shared.conf")
        self.other.make(shared, b"[Startup]\nKurs=99\n")
        self.user.make(os.path.dirname(self.user.settings))
        os.symlink(shared, self.user.settings)
        os.lchown(self.user.settings, self.user.uid, self.user.gid)
        status, errors = self.run_miv(self.user.home, as_user=self.user)
        self.assertEqual(status, 1, errors)
        self.assertIn("принадлежит другому пользователю", errors)
        self.assertEqual(read(shared), b"[Startup]\nKurs=99\n")

    def root_folder(self, name, content=b"[Startup]\nKurs=11\n"):
        """A folder of root's, 0755 as /etc is, holding root's own Miv.conf; the file's path."""
        folder = os.path.join(self.folder, name)
        os.makedirs(folder, 0o755, exist_ok=True)
        path = os.path.join(folder, "Miv.conf")
        with open(path, "wb") as file:
            file.write(content)
        return path

    def test_root_writes_nothing_through_a_link_to_a_root_folder(self):
        root_file = self.root_folder("etc-like")
        self.user.make(os.path.dirname(os.path.dirname(self.user.settings)))
        os.symlink(os.path.dirname(root_file), os.path.dirname(self.user.settings))
        os.lchown(os.path.dirname(self.user.settings), self.user.uid, self.user.gid)
        status, errors = self.run_miv(self.user.home, changed=True)
        self.assertEqual(status, 1, errors)
        self.assertIn("принадлежит другому пользователю", errors)
        self.assertEqual(read(root_file), b"[Startup]\nKurs=11\n")
        self.assertEqual(os.listdir(os.path.dirname(root_file)), ["Miv.conf"])

    def test_root_takes_no_dot_dot_after_a_users_link(self):
        # The text says <folder>/root-config, the kernel the user's own folder of that name.
        root_file = self.root_folder("root-config/Miv")
        self.user.make(os.path.join(self.user.home, "deep", "er"))
        users_file = os.path.join(self.user.home, "root-config", "Miv", "Miv.conf")
        self.user.make(users_file, b"[Startup]\nBrowser=2\nBPath=/tmp/not-for-root\n")
        link = os.path.join(self.user.home, "link")
        os.symlink(os.path.join(self.user.home, "deep", "er"), link)
        os.lchown(link, self.user.uid, self.user.gid)
        status, errors = self.run_miv(self.user.home, changed=True, config=f"{link}/../../root-config")
        self.assertEqual(status, 1, errors)
        self.assertIn("принадлежит другому пользователю", errors)
        self.assertEqual(read(root_file), b"[Startup]\nKurs=11\n")
        self.assertEqual(read(users_file), b"[Startup]\nBrowser=2\nBPath=/tmp/not-for-root\n")

    def test_a_config_folder_others_may_write_is_not_used(self):
        # The user's own folder in the temporary folder, but one that anyone may write.
        shared = os.path.join(self.user.home, "shared-config")
        self.user.make(shared)
        os.chmod(shared, 0o777)
        planted = os.path.join(shared, "Miv", "Miv.conf")
        self.other.make(planted, b"[Startup]\nBrowser=2\nBPath=/tmp/the-others-program\n")
        status, errors = self.run_miv(self.user.home, as_user=self.user, changed=True, config=shared)
        self.assertEqual(status, 1, errors)
        self.assertIn("могут писать другие пользователи", errors)
        self.assertEqual(read(planted), b"[Startup]\nBrowser=2\nBPath=/tmp/the-others-program\n")

    def test_a_swap_between_check_and_use_gives_root_nothing(self):
        # The user swaps their own settings folder with one of root's, over and over, while root starts and closes.
        config = os.path.dirname(os.path.dirname(self.user.settings))
        users = b"[Startup]\nBrowser=2\nBPath=/tmp/not-for-root\n"
        self.user.make(self.user.settings, users)
        root_file = self.root_folder(os.path.join(config, "RootMiv"))
        theirs, roots = os.path.dirname(self.user.settings), os.path.dirname(root_file)
        swapper = os.fork()
        if swapper == 0:
            try:
                self.user.become()
                while True:
                    exchange(theirs, roots)
            finally:
                os._exit(0)
        try:
            for _ in range(10):
                status, errors = self.run_miv(self.user.home, changed=True)
                self.assertEqual(status, 1, errors)
                self.assertIn("принадлежит другому пользователю", errors)
        finally:
            os.kill(swapper, signal.SIGKILL)
            os.waitpid(swapper, 0)
        contents = sorted(read(os.path.join(folder, "Miv.conf")) for folder in (theirs, roots))
        self.assertEqual(contents, sorted([users, b"[Startup]\nKurs=11\n"]))
        self.assertEqual(sorted(os.listdir(theirs) + os.listdir(roots)), ["Miv.conf", "Miv.conf"])

    def test_a_root_folder_the_user_may_pass_but_not_read_is_used(self):
        locked = os.path.join(self.user.home, "locked")
        os.mkdir(locked)
        os.chmod(locked, 0o711)
        config = os.path.join(locked, "config")
        self.user.make(config)
        status, errors = self.run_miv(self.user.home, as_user=self.user, changed=True, config=config)
        self.assertEqual(status, 0, errors)
        self.assertIn(b"Kurs=31\n", read(os.path.join(config, "Miv", "Miv.conf")))

    def test_the_settings_file_is_opened_once(self):
        if not shutil.which("strace"):
            self.skipTest("no strace")
        self.user.make(self.user.settings, b"[Startup]\nKurs=30\nBrowser=2\nBPath=/opt/x\n")
        trace = os.path.join(self.user.home, "trace")
        status, errors = self.run_miv(self.user.home, as_user=self.user,
                                      wrapper=("strace", "-f", "-qq", "-e", "trace=open,openat,openat2", "-o", trace))
        if status != 0 and "ptrace" in errors:
            self.skipTest("strace cannot trace here: " + errors)
        self.assertEqual(status, 0, errors)
        with open(trace, errors="replace") as lines:
            opens = [line for line in lines if 'Miv.conf"' in line]
        self.assertEqual(len(opens), 1, "".join(opens))

    # A save keeps the file's group; a group the user is not in cannot be kept, and is told.
    def test_a_group_the_user_is_not_in_is_told(self):
        self.user.make(self.user.settings, b"[Startup]\nKurs=30\n", mode=0o640)
        os.chown(self.user.settings, self.user.uid, self.other.gid)
        status, errors = self.run_miv(self.user.home, as_user=self.user, changed=True)
        self.assertEqual(status, 0, errors)
        self.assertIn("without the old file's group", errors)
        self.assertIn(b"Kurs=31\n", read(self.user.settings))
        self.assertIn(b"\nBPath=/opt/changed\n", read(self.user.settings))
        self.assertEqual(os.stat(self.user.settings).st_mode & 0o777, 0o640)

    # Another user's lock on the settings folder holds neither the save nor the close.
    def test_another_users_lock_holds_nothing(self):
        self.user.make(self.user.settings, b"[Startup]\nKurs=30\n")
        reader, writer = os.pipe()
        locker = os.fork()
        if locker == 0:
            try:
                os.close(reader)
                self.other.become()
                held = [os.open(path, os.O_RDONLY) for path in (os.path.dirname(self.user.settings),
                                                               self.user.settings)]
                for fd in held:
                    fcntl.flock(fd, fcntl.LOCK_EX)
                os.write(writer, b"x")
                time.sleep(3 * TIMEOUT)
            finally:
                os._exit(0)
        os.close(writer)
        try:
            self.assertEqual(os.read(reader, 1), b"x", "the other user could not take the locks")
            started = time.monotonic()
            status, errors = self.run_miv(self.user.home, as_user=self.user, changed=True)
            self.assertEqual(status, 0, errors)
            self.assertLess(time.monotonic() - started, TIMEOUT)
            self.assertIn(b"\nBPath=/opt/changed\n", read(self.user.settings))
        finally:
            os.kill(locker, signal.SIGKILL)
            os.waitpid(locker, 0)
            os.close(reader)


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("users test skipped: making users of its own needs root", file=sys.stderr)
        sys.exit(SKIP)
    if not BINARY or not shutil.which("useradd"):
        print("users test skipped: no MIV_E2E_BINARY or no useradd", file=sys.stderr)
        sys.exit(SKIP)
    unittest.main()

#!/usr/bin/env python3
"""The Windows packages of a cross build, made with cpack and the installer run under wine in a
prefix of the test's own (its HOME too, and its user folders real folders, not wine's links to
HOME):

- the zip: its four files, the texts with CR LF, the sample and the program as installed;
- the installer, silent (/S): the program folder under LOCALAPPDATA, the sample in Documents,
  the Start menu's console (its command run as the shortcut names it: the sample's results file
  against the Linux program's, byte for byte), the uninstall key under HKCU and nothing
  machine-wide; a second install over a sample the user changed keeps it;
- the uninstaller, silent, both as a copy run with _?= (it returns when done) and as the user's
  QuietUninstallString (it copies itself to TEMP, returns at once: waited for with wineserver
  -w): nothing of the installer's left (folder, shortcut, key; no file and no registry entry
  named natspline at all after the last), the user's results file and changed sample kept, an
  unchanged sample and then the empty folder removed.

Prints the packages' sizes and the install and uninstall times. Needs wine, makensis (Debian's
nsis) and cpack. Exits 0 when every check passed, 1 otherwise, 77 when a tool is missing.

Usage: windows_package_test.py WINDOWS_BUILD_DIR LINUX_NATSPLINE
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
from xml.etree import ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import environment  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\natspline"
MACHINE_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\natspline"
PROGRAM_FILES = {"natspline.exe", "nodes.dat", "README.txt", "LICENSE.txt", "natspline-console.cmd",
                 "Uninstall.exe"}
ZIP_FILES = {"natspline.exe", "nodes.dat", "README.txt", "LICENSE.txt"}

failures = []


def check(what, ok, detail=""):
    print(("ok: " if ok else "FAILED: ") + what + ("" if ok or not detail else "\n    " + detail))
    if not ok:
        failures.append(what)
    return ok


def read(path):
    with open(path, "rb") as f:
        return f.read()


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def cpack_value(config, name):
    match = re.search(r'^set\(%s "([^"]*)"\)' % name, config, re.M)
    if not match:
        sys.exit("windows_package_test: no %s in CPackConfig.cmake" % name)
    return match.group(1)


class Wine:
    """Wine in a prefix of its own, with a HOME of its own."""

    def __init__(self, work):
        self.prefix = os.path.join(work, "prefix")
        home = os.path.join(work, "home")
        os.makedirs(home)
        # The environment the tests mean (no display, no terminal's names), the plot's place left
        # to the program.
        self.env = environment(WINEPREFIX=self.prefix, WINEDEBUG="-all", HOME=home,
                               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                               SPLINE_PLOT_IN=None)

    def run(self, args, cwd=None, stdin=b"", timeout=120):
        return subprocess.run(["wine"] + args, env=self.env, cwd=cwd, input=stdin,
                              capture_output=True, timeout=timeout)

    def timed(self, args, **kw):
        start = time.monotonic()
        result = self.run(args, **kw)
        return result, time.monotonic() - start

    def wait(self):
        """Until every process of the prefix has ended and wineserver has saved the registry."""
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)

    def end(self):
        """The prefix's processes ended (this prefix's wineserver only)."""
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)

    def unix(self, windows_path):
        """C:\\a\\b as the prefix's drive_c/a/b."""
        if not re.match(r"(?i)^c:\\", windows_path):
            raise ValueError("not on drive C: " + windows_path)
        return os.path.join(self.prefix, "drive_c", *windows_path[3:].split("\\"))

    def key(self, key):
        """The values of a registry key as {name: data}, or None when the key is not there."""
        result = self.run(["reg", "query", key])
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            match = re.match(r"^    (\S+)    (REG_\w+)    (.*)$", line.rstrip("\r"))
            if match:
                values[match.group(1)] = match.group(3)
        return values


def shortcut(path):
    """A shell link's target (its local base path), working folder and arguments."""
    data = read(path)
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 76
    if flags & 0x1:  # HasLinkTargetIDList
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & 0x2:  # HasLinkInfo
        size, _, _, _, base = struct.unpack_from("<IIIII", data, at)
        target = data[at + base:data.index(b"\0", at + base)].decode("latin-1")
        at += size
    unicode = flags & 0x80
    strings = {}
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "working"), (0x20, "arguments"),
                      (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, at)[0]
            at += 2
            width = 2 if unicode else 1
            # Wine counts a terminating NUL in, Windows does not.
            text = data[at:at + count * width].decode("utf-16-le" if unicode else "latin-1")
            strings[name] = text.rstrip("\0")
            at += count * width
    return target, strings.get("working"), strings.get("arguments", "")


def pe_resource(program, kind, ident):
    """The bytes of a resource of a PE program (its first language), or None when it has none."""
    pe = struct.unpack_from("<I", program, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<HxxxxxxxxxxxxH", program, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", program, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resources_rva = struct.unpack_from("<I", program, directories + 2 * 8)[0]
    if resources_rva == 0:
        return None
    table = optional + optional_size

    def offset(rva):
        for k in range(sections):
            size, address, _, raw = struct.unpack_from("<IIII", program, table + 40 * k + 8)
            if address <= rva < address + size:
                return rva - address + raw
        raise ValueError("RVA %#x in no section" % rva)
    root = offset(resources_rva)

    def entry(directory, wanted):
        named, numbered = struct.unpack_from("<HH", program, directory + 12)
        for k in range(named + numbered):
            name, target = struct.unpack_from("<II", program, directory + 16 + 8 * k)
            if wanted is None or (not name & 0x80000000 and name == wanted):
                return target
        return None
    at = root
    for wanted in (kind, ident, None):
        target = entry(at, wanted)
        if target is None:
            return None
        at = root + (target & 0x7FFFFFFF)
    data_rva, size = struct.unpack_from("<II", program, at)
    start = offset(data_rva)
    return program[start:start + size]


def long_path_aware(program):
    """What natspline.exe's application manifest (RT_MANIFEST 24, id 1) says of longPathAware, as
    Windows reads it: the element of the 2016 windowsSettings namespace, or None."""
    manifest = pe_resource(program, 24, 1)
    if manifest is None:
        return None
    settings = ElementTree.fromstring(manifest).find(
        "{urn:schemas-microsoft-com:asm.v3}application/"
        "{urn:schemas-microsoft-com:asm.v3}windowsSettings/"
        "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}longPathAware")
    return None if settings is None else settings.text.strip()


def listing(folder):
    return set(os.listdir(folder)) if os.path.isdir(folder) else None


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, linux_program = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in ("wine", "wineserver", "makensis", "cpack"):
        if shutil.which(tool) is None:
            print("windows_package_test: skipped: no %s (scripts/install-deps.sh all)" % tool)
            return 77
    started = time.monotonic()
    sample = read(os.path.join(SOURCE, "sample", "nodes.dat"))

    # --- The documented commands under wine ------------------------------------------------------
    # docs/windows.md's block that installs, runs and uninstalls under wine keeps to a prefix and a
    # home of its own, with wine's menu builder off, as this test does (else the sample lands in the
    # real home and a dead menu entry stays after the uninstall).
    docs = open(os.path.join(SOURCE, "docs", "windows.md"), encoding="utf-8").read()
    blocks = [b for b in re.findall(r"(?m)(?:^    .*\n)+", docs) if "wine " in b and "/S" in b]
    block = blocks[0] if blocks else ""
    check("docs/windows.md's wine commands set WINEPREFIX and HOME inside the build, and "
          "winemenubuilder.exe=d, before the first wine",
          block != "" and all(re.search(p, block.split("wineboot")[0]) for p in (
              r"WINEPREFIX=\$PWD/build-win/", r"HOME=\$PWD/build-win/",
              r"WINEDLLOVERRIDES='[^']*winemenubuilder\.exe=d")), block[:300])

    # --- The packages --------------------------------------------------------------------------
    config = open(os.path.join(build, "CPackConfig.cmake")).read()
    version = cpack_value(config, "CPACK_PACKAGE_VERSION")
    name = cpack_value(config, "CPACK_PACKAGE_FILE_NAME")
    for generator in ("ZIP", "NSIS64"):
        result = subprocess.run(["cpack", "-G", generator], cwd=build, capture_output=True)
        if result.returncode != 0:
            print(result.stdout.decode(errors="replace") + result.stderr.decode(errors="replace"))
            check("cpack -G " + generator, False)
            return 1
    zip_path, setup = os.path.join(build, name + ".zip"), os.path.join(build, name + ".exe")
    print("packages: %s.zip %d bytes, %s.exe %d bytes" % (
        name, os.path.getsize(zip_path), name, os.path.getsize(setup)))

    with zipfile.ZipFile(zip_path) as archive:
        entries = {e.filename: archive.read(e) for e in archive.infolist() if not e.is_dir()}
    check("the zip holds %s/ with %s" % (name, ", ".join(sorted(ZIP_FILES))),
          set(entries) == {name + "/" + f for f in ZIP_FILES}, "it holds " + ", ".join(sorted(entries)))
    zipped = {f: entries.get(name + "/" + f, b"") for f in ZIP_FILES}
    readme = read(os.path.join(SOURCE, "packaging", "windows", "README.txt"))
    licence = read(os.path.join(SOURCE, "LICENSE"))
    check("its README.txt is the Windows user's (packaging/windows/README.txt) in UTF-8 with a "
          "byte order mark and CR LF",
          zipped["README.txt"] == b"\xef\xbb\xbf" + crlf(readme) and b"\r\n" in zipped["README.txt"]
          and b"\r\n" not in readme)
    # What a Windows user reads: how to start it there, the dialogue, the window, a results file,
    # the uninstall; nothing of the developers' Linux commands.
    text = zipped["README.txt"].decode("utf-8-sig", "replace")
    wanted = ("Start menu", "natspline nodes.dat results.txt", "plot", "Uninstall")
    check("the README.txt is the Windows user's: %d lines, it says %s, no 'scripts/'"
          % (text.count("\n"), ", ".join(wanted)),
          all(w in text for w in wanted) and "scripts/" not in text and text.count("\n") < 120,
          text[:200])
    check("its LICENSE.txt is LICENSE with CR LF",
          zipped["LICENSE.txt"] == crlf(licence) and b"\r\n" in zipped["LICENSE.txt"])
    check("its nodes.dat is sample/nodes.dat", zipped["nodes.dat"] == sample)
    check("its natspline.exe is a 64-bit Windows program",
          zipped["natspline.exe"][:2] == b"MZ" and b"PE\0\0\x64\x86" in zipped["natspline.exe"][:1024])

    # What wine cannot show (it takes long paths always): the program asks for paths beyond 260
    # characters, which Windows 10 1607 and later give where long paths are enabled.
    aware = long_path_aware(zipped["natspline.exe"])
    check("its natspline.exe's manifest declares it longPathAware", aware == "true",
          "longPathAware: %r" % aware)

    # What wine cannot show (it runs everything with every right): the rights the installer asks
    # Windows for, in its manifest; and the version in its file properties.
    installer = read(setup)
    levels = re.findall(rb'requestedExecutionLevel level="(\w+)"', installer)
    check("the installer asks for no administrator rights (manifest: asInvoker)",
          levels == [b"asInvoker"], "levels %s" % levels)
    check("the installer is a 64-bit Windows program with version %s in its properties" % version,
          b"PE\0\0\x64\x86" in installer[:1024] and
          ("ProductVersion\0" + version + "\0").encode("utf-16-le") in installer)

    # --- A prefix of the test's own ------------------------------------------------------------
    work = tempfile.mkdtemp(prefix="natspline-windows-package-")
    wine = Wine(work)
    try:
        start = time.monotonic()
        subprocess.run(["wineboot", "-i"], env=wine.env, capture_output=True, timeout=300)
        print("prefix made in %.1f s" % (time.monotonic() - start))
        users = os.path.join(wine.prefix, "drive_c", "users")
        user = next(u for u in os.listdir(users) if u != "Public")
        # Wine links Documents and the like to HOME; Windows has folders of the user's own there.
        for folder in os.listdir(os.path.join(users, user)):
            path = os.path.join(users, user, folder)
            if os.path.islink(path):
                os.unlink(path)
                os.mkdir(path)
        if not check("a wine prefix of the test's own (%s)" % wine.prefix,
                     os.path.isdir(os.path.join(users, user, "Documents"))):
            return 1
        base = "C:\\users\\" + user
        program_dir = wine.unix(base + r"\AppData\Local\Programs\natspline")
        documents = wine.unix(base + r"\Documents\natspline")
        start_menu = wine.unix(base + r"\AppData\Roaming\Microsoft\Windows\Start Menu\Programs")
        link = os.path.join(start_menu, "natspline.lnk")
        linux_results = os.path.join(work, "linux.txt")
        subprocess.run([linux_program, os.path.join(SOURCE, "sample", "nodes.dat"), linux_results],
                       check=True, stdin=subprocess.DEVNULL, capture_output=True,
                       env=environment())

        # --- Installed -------------------------------------------------------------------------
        result, seconds = wine.timed([setup, "/S"])
        print("installed in %.1f s" % seconds)
        check("setup.exe /S ends with 0", result.returncode == 0, "exit status %d" % result.returncode)
        check("the program folder %s holds %s" % (program_dir, ", ".join(sorted(PROGRAM_FILES))),
              listing(program_dir) == PROGRAM_FILES, "it holds %s" % listing(program_dir))
        same = [f for f in ZIP_FILES
                if os.path.isfile(os.path.join(program_dir, f)) and
                read(os.path.join(program_dir, f)) == zipped[f]]
        check("its four files are the zip's", len(same) == len(ZIP_FILES), "the same: %s" % same)
        check("Documents\\natspline holds the sample", listing(documents) == {"nodes.dat"} and
              read(os.path.join(documents, "nodes.dat")) == sample, "it holds %s" % listing(documents))
        values = wine.key(UNINSTALL_KEY) or {}
        location = values.get("InstallLocation", "")
        check("the uninstall key %s names version %s and the program folder" % (UNINSTALL_KEY, version),
              values.get("DisplayName") == "natspline" and values.get("DisplayVersion") == version and
              location and wine.unix(location) == program_dir and
              values.get("UninstallString") == '"%s\\Uninstall.exe"' % location and
              values.get("QuietUninstallString") == '"%s\\Uninstall.exe" /S' % location, str(values))
        check("nothing machine-wide: no %s, no Program Files\\natspline" % MACHINE_KEY,
              wine.key(MACHINE_KEY) is None and
              not os.path.exists(wine.unix(r"C:\Program Files\natspline")))

        # --- The Start menu's console, its command as the shortcut names it ----------------------
        if check("the Start menu's entry %s" % link, os.path.isfile(link)):
            target, working, arguments = shortcut(link)
            check("it starts cmd.exe in Documents\\natspline",
                  (target or "").lower() == r"c:\windows\system32\cmd.exe" and
                  working and wine.unix(working) == documents,
                  "target %r, working folder %r" % (target, working))
            # The command line exactly as the link has it (wine would quote the arguments of its
            # own command line again): a batch file, run in the link's working folder, whose
            # console commands come from a pipe.
            with open(os.path.join(work, "console.bat"), "wb") as f:
                f.write(('@"%s" %s\r\n' % (target, arguments)).encode())
            result = wine.run(["cmd", "/c", "Z:" + os.path.join(work, "console.bat").replace("/", "\\")],
                              cwd=documents,
                              stdin=b"natspline nodes.dat out.txt\r\nexit\r\n", timeout=60)
            shown = result.stdout.decode("utf-8", "replace")
            check("its console has natspline %s on the PATH (natspline --version)" % version,
                  ("natspline " + version) in shown, shown)
            out = os.path.join(documents, "out.txt")
            check("natspline nodes.dat out.txt there: the results file of the Linux program, byte "
                  "for byte", os.path.isfile(out) and read(out) == read(linux_results), shown)

        # --- Installed again over a sample the user changed -------------------------------------
        changed = sample + b"7 1\r\n"
        with open(os.path.join(documents, "nodes.dat"), "wb") as f:
            f.write(changed)
        result, seconds = wine.timed([setup, "/S"])
        print("installed again in %.1f s" % seconds)
        check("installed again (exit status 0): the user's changed sample kept",
              result.returncode == 0 and read(os.path.join(documents, "nodes.dat")) == changed and
              listing(program_dir) == PROGRAM_FILES)

        # --- Uninstalled: a copy of the uninstaller run with _?= returns when it is done --------
        copy = os.path.join(work, "uninstaller", "Uninstall.exe")
        os.makedirs(os.path.dirname(copy))
        shutil.copy(os.path.join(program_dir, "Uninstall.exe"), copy)
        result, seconds = wine.timed([copy, "/S", "_?=" + location])
        print("uninstalled in %.1f s" % seconds)
        check("Uninstall.exe /S _?=... ends with 0", result.returncode == 0,
              "exit status %d" % result.returncode)
        check("the program folder, the Start menu's entry and the uninstall key are gone",
              not os.path.exists(program_dir) and not os.path.exists(link) and
              wine.key(UNINSTALL_KEY) is None,
              "folder %s, entry %s, key %s" % (listing(program_dir), os.path.exists(link),
                                              wine.key(UNINSTALL_KEY)))
        check("the user's results file and changed sample are kept",
              listing(documents) == {"nodes.dat", "out.txt"} and
              read(os.path.join(documents, "nodes.dat")) == changed, "it holds %s" % listing(documents))

        # --- Installed and uninstalled as a user does, the sample untouched ---------------------
        shutil.rmtree(documents)
        result = wine.run([setup, "/S"])
        check("installed a third time (exit status 0): the sample copied again",
              result.returncode == 0 and read(os.path.join(documents, "nodes.dat")) == sample)
        quiet = (wine.key(UNINSTALL_KEY) or {}).get("QuietUninstallString", "")
        match = re.match(r'^"([^"]+)" (/S)$', quiet)
        if check("its QuietUninstallString is a program and /S", match is not None, quiet):
            start = time.monotonic()
            result = wine.run([match.group(1), match.group(2)])
            wine.wait()
            print("uninstalled by its QuietUninstallString in %.1f s (wineserver -w included)" %
                  (time.monotonic() - start))
            check("the QuietUninstallString ends with 0", result.returncode == 0,
                  "exit status %d" % result.returncode)
        # NSIS's own, shown: the uninstaller's copy in TEMP (~nsuN.tmp), which wine leaves.
        temp = wine.unix(base + r"\Temp")
        print("TEMP after it: %s" % ", ".join(
            sorted(os.path.relpath(os.path.join(d, n), temp)
                   for d, _, files in os.walk(temp) for n in files)))
        check("the unchanged sample and then the empty Documents\\natspline are removed",
              not os.path.exists(documents), "it holds %s" % listing(documents))
        left = [os.path.relpath(os.path.join(d, n), wine.prefix)
                for d, dirs, files in os.walk(os.path.join(wine.prefix, "drive_c"))
                for n in dirs + files if "natspline" in n.lower()]
        check("no file or folder named natspline is left in the prefix", not left, "\n    ".join(left))
        named = [line.strip() for reg in ("user.reg", "system.reg")
                 for line in open(os.path.join(wine.prefix, reg), encoding="utf-8", errors="replace")
                 if "natspline" in line.lower()]
        check("no registry entry of the prefix names natspline", not named, "\n    ".join(named))
    finally:
        wine.end()
        shutil.rmtree(work, ignore_errors=True)

    print("windows_package_test: %s in %.0f s" % (
        "%d checks FAILED" % len(failures) if failures else "passed", time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

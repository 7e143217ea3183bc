#!/usr/bin/env python3
"""Lints the bundle's property lists: plistutil (libplist) must read all of
each, and the keys macOS needs must be there with the right types and values.

    check_plist.py info PLIST --minimum 10.13 --icons DIR [--self-test]
    check_plist.py entitlements PLIST [--self-test]

info is the Info.plist as CMake fills it; entitlements the file the bundle
is signed with. --self-test checks PLIST first, then that broken copies of
it are rejected.
"""
import argparse
import os
import plistlib
import re
import subprocess
import sys
import tempfile

VERSION = re.compile(r"\d+(\.\d+)*")

# What a hardened-runtime app must be granted to capture from them; without
# these macOS gives it no camera and no microphone, and asks nobody.
DEVICE_ENTITLEMENTS = ("com.apple.security.device.camera", "com.apple.security.device.audio-input")


class Rejected(Exception):
    pass


def read_with_plistutil(path):
    """What libplist makes of the file. plistutil exits 0 even when it fails
    and drops a key that has no value, so its output is compared instead."""
    with tempfile.TemporaryDirectory() as folder:
        binary = os.path.join(folder, "Info.bin")
        run = subprocess.run(["plistutil", "-i", path, "-o", binary, "-f", "bin"],
                             capture_output=True, text=True, check=False)
        if run.returncode != 0 or "ERROR" in run.stderr or not os.path.exists(binary):
            raise Rejected("plistutil cannot read it: " + (run.stderr.strip() or f"status {run.returncode}"))
        with open(binary, "rb") as f:
            return plistlib.load(f)


def read(path):
    """The file's dictionary, once plistutil and Python's reader agree on it."""
    converted = read_with_plistutil(path)
    try:
        with open(path, "rb") as f:
            plist = plistlib.load(f)
    except Exception as error:  # plistlib raises expat, value and type errors alike
        raise Rejected(f"not a property list: {error}") from error
    if not isinstance(plist, dict):
        raise Rejected("its root is not a dictionary")
    if plist != converted:
        raise Rejected("plistutil read it differently: " + repr(sorted(set(plist) ^ set(converted))))
    return plist


def check_info(path, minimum, icons):
    plist = read(path)

    def text(key, pattern=None):
        value = plist.get(key)
        if not isinstance(value, str) or not value.strip():
            raise Rejected(f"{key} must be a non-empty string")
        if "${" in value or re.search(r"@\w+@", value):
            raise Rejected(f"{key} was not filled in: {value}")
        if pattern and not re.fullmatch(pattern, value):
            raise Rejected(f"{key} is malformed: {value}")
        return value

    def flag(key, expected):
        if plist.get(key) is not expected:
            raise Rejected(f"{key} must be {str(expected).lower()}")

    for key in ("CFBundleName", "CFBundleDisplayName", "CFBundleExecutable", "CFBundleInfoDictionaryVersion",
                "CFBundleDevelopmentRegion", "NSPrincipalClass"):
        text(key)
    text("CFBundleIdentifier", r"[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+")
    if text("CFBundlePackageType") != "APPL":
        raise Rejected("CFBundlePackageType must be APPL")
    text("CFBundleShortVersionString", r"\d+\.\d+\.\d+")
    text("CFBundleVersion", VERSION.pattern)
    if text("LSMinimumSystemVersion", VERSION.pattern) != minimum:
        raise Rejected(f"LSMinimumSystemVersion must be {minimum}")
    # Without these macOS ends an app that asks for the camera or microphone.
    text("NSCameraUsageDescription")
    text("NSMicrophoneUsageDescription")
    icon = text("CFBundleIconFile")
    if not os.path.isfile(os.path.join(icons, icon + ".icns")):
        raise Rejected(f"CFBundleIconFile names {icon}.icns, which is not in {icons}")
    flag("NSHighResolutionCapable", True)
    flag("NSSupportsAutomaticTermination", False)


def check_entitlements(path):
    plist = read(path)
    for key in DEVICE_ENTITLEMENTS:
        if plist.get(key) is not True:
            raise Rejected(f"{key} must be true")


def unreadable_copies(source, key):
    """Copies of any property list that plistutil or Python cannot read: an
    unclosed dictionary, and `key` without its value."""
    yield "unclosed dict", "plistutil cannot read it", source.replace("</dict>", "", 1)
    # plistutil fails or drops the key without a word, depending on where it is.
    yield ("a key without a value", "plistutil cannot read it|not a property list",
           re.sub(rf"(<key>{re.escape(key)}</key>)\s*<(string>[^<]*</string|true/|false/)>", r"\1", source))


def info_broken_copies(source):
    """(what is wrong, a pattern of the reason it must be rejected for, the broken text)."""
    yield from unreadable_copies(source, "CFBundleVersion")
    yield ("no camera usage description", "NSCameraUsageDescription must be",
           re.sub(r"<key>NSCameraUsageDescription</key>\s*<string>[^<]*</string>", "", source))
    yield ("a variable left unfilled", "was not filled in",
           re.sub(r"(<key>CFBundleShortVersionString</key>\s*<string>)[^<]*", r"\1${KESTROVA_VERSION}",
                  source))
    yield ("another minimum system version", "LSMinimumSystemVersion must be",
           re.sub(r"(<key>LSMinimumSystemVersion</key>\s*<string>)[^<]*", r"\g<1>99.0", source))


def entitlements_broken_copies(source):
    """As info_broken_copies, for the entitlements."""
    camera, audio = DEVICE_ENTITLEMENTS
    yield from unreadable_copies(source, audio)
    yield ("no camera entitlement", f"{re.escape(camera)} must be true",
           re.sub(rf"<key>{re.escape(camera)}</key>\s*<true/>", "", source))
    yield ("the microphone entitlement as a string", f"{re.escape(audio)} must be true",
           re.sub(rf"(<key>{re.escape(audio)}</key>\s*)<true/>", r"\1<string>true</string>", source))
    yield ("the microphone entitlement false", f"{re.escape(audio)} must be true",
           re.sub(rf"(<key>{re.escape(audio)}</key>\s*)<true/>", r"\1<false/>", source))


def self_test(path, check, broken_copies):
    with open(path, encoding="utf-8") as f:
        source = f.read()
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, reason, text in broken_copies(source):
            if text == source:
                print(f"self-test: could not make the copy with {name}", file=sys.stderr)
                failures += 1
                continue
            broken = os.path.join(folder, os.path.basename(path))
            with open(broken, "w", encoding="utf-8") as f:
                f.write(text)
            try:
                check(broken)
                print(f"self-test: a copy with {name} was accepted", file=sys.stderr)
                failures += 1
            except Rejected as error:
                if not re.search(reason, str(error)):
                    print(f"self-test: a copy with {name} was rejected for another reason: {error}",
                          file=sys.stderr)
                    failures += 1
    return failures


def main():
    parser = argparse.ArgumentParser()
    kinds = parser.add_subparsers(dest="kind", required=True)
    info = kinds.add_parser("info", help="the bundle's Info.plist, as CMake fills it")
    info.add_argument("--minimum", required=True, help="the LSMinimumSystemVersion the build targets")
    info.add_argument("--icons", required=True, help="the folder that holds the bundle icon")
    kinds.add_parser("entitlements", help="the entitlements the bundle is signed with")
    for kind in kinds.choices.values():
        kind.add_argument("plist")
        kind.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.kind == "info":
        check, broken_copies = (lambda path: check_info(path, args.minimum, args.icons)), info_broken_copies
    else:
        check, broken_copies = check_entitlements, entitlements_broken_copies
    try:
        check(args.plist)
    except Rejected as error:
        print(f"{args.plist}: {error}", file=sys.stderr)
        return 1
    print(f"{args.plist}: valid")
    if args.self_test:
        if self_test(args.plist, check, broken_copies):
            return 1
        print(f"{args.plist}: each of {len(list(broken_copies('')))} broken copies rejected")
    return 0


if __name__ == "__main__":
    sys.exit(main())

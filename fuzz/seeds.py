#!/usr/bin/env python3
"""Writes seed inputs for one fuzz target into a folder: the unit tests'
cases, requests as the page bridge's transport sends them, the page
scripts, and for the URL parser the conformance data's inputs when a copy of
urltestdata.json is named (KESTROVA_WPT_URL_DATA) or kept in tests/data.

Usage: fuzz/seeds.py TARGET FOLDER"""
import hashlib
import json
import os
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
KEY = "rA0gqi#Vq[zFJ7wbR)Sk"
LOCAL = "kestrova://localhost"
PORTAL = "https://portal.kestrova.health"


def nested(depth, inner="0"):
    return "[" * depth + inner + "]" * depth


def wpt_inputs():
    named = os.environ.get("KESTROVA_WPT_URL_DATA")
    path = pathlib.Path(named) if named else ROOT / "tests/data/wpt-url/urltestdata.json"
    if not path.exists():
        print(f"no URL conformance data at {path}; set KESTROVA_WPT_URL_DATA", file=sys.stderr)
        return []
    cases = json.loads(path.read_text(encoding="utf-8"))
    inputs = []
    for case in cases:
        if isinstance(case, dict):
            inputs.append(case["input"])
            if case.get("base"):
                inputs.append(case["base"])
    return inputs


def url_parser():
    urls = [
        "https://portal.kestrova.health/login", "HTTPS://Portal.Kestrova.Health:443/a/../b?q#f",
        "mailto:", "tel:+441234", "kestrova://localhost/index.html", "blob:https://a.example/x",
        "http://[::1]:8080/", "http://0x7f.1/", "https://xn--nxasmq6b.example/", "file:///C:/x",
        "javascript:alert(1)", "data:text/html,<p>", "a:/.//p", "web+x:b #c",
    ]
    return [u.encode("utf-8", "surrogatepass") for u in urls + wpt_inputs()]


def command_key():
    keys = ["plugin:opener|open_url", "plugin:window|title", "plugin:app|version", "version",
            "plugin:nosuch|x", "plugin:a|b|c", "plugin:", "plugin:|", "plugin:event|listen", "Plugin:app|x"]
    return [k.encode() for k in keys]


def local_content():
    paths = ["", "/", "/index.html?x=1#top", "/missing/page.png", "/logo.svg", "/%69ndex.html",
             "/%ff%fe.html", "/a/", "/index"]
    urls = [LOCAL + p for p in paths] + ["kestrova://other/x", "https://portal.kestrova.health/"]
    return [u.encode() for u in urls]


def page_scripts():
    # FuzzedDataProvider's text: the label ends at a backslash and one more
    # character; the rest is a script.
    scripts = sorted((ROOT / "src/shell/bridge/scripts").glob("*.js"))
    seeds = [b"main\\x" + s.read_bytes() for s in scripts]
    seeds += [b"main\\x__TEMPLATE_window_label__", "\u2028</script>\"'\\\\x;".encode(), b"\xff\xfe\\x__TEMPLATE_nope__"]
    return seeds


def scheme_request(command, body=b"{}", origin=LOCAL, content_type="application/json", method="POST",
                   extra=()):
    head = [f"{method} ipc://localhost/{command}", f"Origin: {origin}", f"Content-Type: {content_type}",
            "Kestrova-Callback: 3735928559", "Kestrova-Error: 1", f"Kestrova-Invoke-Key: {KEY}",
            "Accept: */*", *extra]
    return ("\n".join(head) + "\n\n").encode() + body


def request_scheme():
    return [
        scheme_request("plugin%3Aapp%7Cversion"),
        scheme_request("plugin%3Awindow%7Ctitle", origin=PORTAL),
        scheme_request("plugin%3Aopener%7Copen_url", json.dumps({"url": "https://other.example/"}).encode()),
        scheme_request("plugin%3Aevent%7Clisten", b'{"event":"file-drop:drop","handler":12}'),
        scheme_request("plugin%3Apath%7Cjoin", bytes([0, 1, 2, 255]), content_type="application/octet-stream"),
        scheme_request("plugin%3Aapp%7Cversion", b"", content_type="Application/JSON; charset=utf-8"),
        scheme_request("plugin%3Aapp%7Cversion", nested(128).encode()),
        scheme_request("x", b"{}", content_type="text/plain"),
        scheme_request("x", extra=("Kestrova-Callback: +7",)),
        b"OPTIONS ipc://localhost/x\nAccess-Control-Request-Method: POST\n\n",
        b"GET ipc://localhost/x\n\n",
    ]


def script_message():
    def message(cmd, payload, page=b"\x01", **fields):
        text = {"cmd": cmd, "callback": 11, "error": 22, "payload": payload,
                "options": {"customProtocolIpcBlocked": True}, "__KESTROVA_INVOKE_KEY__": KEY}
        text.update(fields)
        return page + json.dumps(text, separators=(",", ":")).encode()
    return [
        message("plugin:app|version", {}),
        message("plugin:window|title", {}, page=b"\x00"),
        message("plugin:opener|open_url", {"url": "https://other.example/"}, page=b"\x00"),
        message("plugin:path|join", [1, 2, 255]),
        message("plugin:event|emit", {"event": "x", "payload": {"a": [1, {"b": None}]}}),
        message("version", {}, options={"headers": {"X-A": "b"}}),
        message("plugin:app|version", json.loads(nested(126))),
        b"\x01hello",
        b"\x01[1]",
    ]


TARGETS = {
    "url_parser_fuzzer": url_parser,
    "command_key_fuzzer": command_key,
    "local_content_fuzzer": local_content,
    "page_scripts_fuzzer": page_scripts,
    "request_scheme_fuzzer": request_scheme,
    "script_message_fuzzer": script_message,
}


def main():
    target, folder = sys.argv[1], pathlib.Path(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    for seed in TARGETS[target]():
        (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)


if __name__ == "__main__":
    main()

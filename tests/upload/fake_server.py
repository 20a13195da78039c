#!/usr/bin/env python3
"""Loopback result server for the upload tests.

It issues proof-of-work tasks, checks the proof and the canonical results text that the
client must have hashed, stores runs with their delete tokens, answers DELETE with the
bearer token, and logs every request as one JSON line. A plan file can replace the answer
of a request by a canned one, in order, per endpoint; "trickle": N sends its body N bytes
per second; "{base}" in a canned body is replaced by the server's own address.

Usage: fake_server.py PORT_FILE LOG_FILE [PLAN_FILE]
"""
import hashlib
import http.server
import json
import os
import secrets
import sys
import time


class Raw:
    """A JSON number kept as the text it was written with."""

    def __init__(self, text):
        self.text = text


class Obj(list):
    """A JSON object as its (key, value) pairs in document order."""


def compact(value):
    if isinstance(value, Raw):
        return value.text
    if value is None:
        return "null"
    if value is True:
        return "true"
    if value is False:
        return "false"
    if isinstance(value, str):
        out = ['"']
        for ch in value:
            code = ord(ch)
            if ch == '"':
                out.append('\\"')
            elif ch == "\\":
                out.append("\\\\")
            elif ch in "\b\t\n\f\r":
                out.append({"\b": "\\b", "\t": "\\t", "\n": "\\n", "\f": "\\f", "\r": "\\r"}[ch])
            elif code < 0x20:
                out.append("\\u%04x" % code)
            else:
                out.append(ch)
        out.append('"')
        return "".join(out)
    if isinstance(value, Obj):
        return "{" + ",".join(compact(k) + ":" + compact(v) for k, v in value) + "}"
    return "[" + ",".join(compact(v) for v in value) + "]"


def parse_keeping_text(body):
    return json.loads(body, parse_float=Raw, parse_int=Raw, object_pairs_hook=Obj)


def member(pairs, key, default):
    if isinstance(pairs, Obj):
        for k, v in pairs:
            if k == key:
                return v
    return default


def canonical_results(run):
    results = member(run, "results", None)
    if not isinstance(results, list) or isinstance(results, Obj):
        results = []
    parts = []
    for entry in results:
        is_object = isinstance(entry, Obj)
        core = member(entry, "core", None) if is_object else None
        unit = member(entry, "unit", None) if is_object else None
        raw = member(entry, "raw", []) if is_object else []
        parts.append('{"core":%s,"unit":%s,"raw":%s}' % (compact(core), compact(unit), compact(raw)))
    return "[" + ",".join(parts) + "]"


def leading_zero_bits(digest):
    for i, byte in enumerate(digest):
        if byte:
            return 8 * i + (8 - byte.bit_length())
    return 256


class State:
    def __init__(self, plan):
        self.plan = plan
        self.bits = plan.get("bits", 4)
        self.nonces = set()
        self.runs = dict(plan.get("runs", {}))  # run_id -> delete token
        self.base = ""


def make_handler(state, log_path):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self, status, body=None, raw=None, trickle=None):
            data = raw if raw is not None else (b"" if body is None else json.dumps(body).encode())
            self.send_response(status)
            if data:
                self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if trickle is None:
                self.wfile.write(data)
                return
            # A few bytes per second: always above a stall limit, never done.
            try:
                for i in range(0, len(data), trickle):
                    self.wfile.write(data[i:i + trickle])
                    self.wfile.flush()
                    time.sleep(1)
            except (BrokenPipeError, ConnectionResetError):
                pass

        def canned(self, endpoint):
            queue = state.plan.get(endpoint, [])
            if not queue:
                return False
            entry = queue.pop(0)
            if entry is None:
                return False
            if "fill" in entry:
                raw = b"a" * entry["fill"]
            elif "raw_hex" in entry:
                raw = bytes.fromhex(entry["raw_hex"])
            elif "raw" in entry:
                raw = entry["raw"].encode()
            elif "body" in entry:
                # "{base}" in a canned body stands for this server's own address.
                raw = json.dumps(entry["body"]).replace("{base}", state.base).encode()
            else:
                raw = None
            self.answer(entry["status"], None, raw, entry.get("trickle"))
            return True

        def record(self, body, pow_ok=None, canonical=None):
            line = {
                "method": self.command,
                "path": self.path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": body.decode("utf-8", "replace"),
                "pow_ok": pow_ok,
                "canonical": canonical,
            }
            with open(log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps(line) + "\n")

        def read_body(self):
            length = int(self.headers.get("Content-Length", "0"))
            return self.rfile.read(length) if length else b""

        def check_pow(self, payload_hex):
            pow_header = self.headers.get("X-PoW", "")
            nonce, _, counter = pow_header.partition(":")
            if nonce not in state.nonces or not counter.isdigit() or str(int(counter)) != counter:
                return False
            state.nonces.discard(nonce)
            digest = hashlib.sha256((nonce + payload_hex + counter).encode()).digest()
            return leading_zero_bits(digest) >= state.bits

        def do_GET(self):
            self.record(b"")
            if self.canned("challenge"):
                return
            if self.path != "/api/challenge":
                return self.answer(404, {"reason": "no such page"})
            nonce = secrets.token_hex(16)
            state.nonces.add(nonce)
            self.answer(200, {"nonce": nonce, "bits": state.bits})

        def do_POST(self):
            body = self.read_body()
            if self.path == "/api/submit":
                return self.submit(body)
            if self.path == "/api/report":
                pow_ok = self.check_pow(hashlib.sha256(body).hexdigest())
                self.record(body, pow_ok)
                if self.canned("report"):
                    return
                if not pow_ok:
                    return self.answer(428, {"reason": "proof of work does not fit"})
                return self.answer(201, {"report_id": "R1"})
            self.record(body)
            self.answer(404, {"reason": "no such endpoint"})

        def submit(self, body):
            try:
                run = parse_keeping_text(body.decode("utf-8"))
            except ValueError:
                self.record(body, False)
                return self.answer(400, {"error": "json", "reason": "body is not JSON"})
            canonical = canonical_results(run)
            pow_ok = self.check_pow(hashlib.sha256(canonical.encode()).hexdigest())
            self.record(body, pow_ok, canonical)
            if self.canned("submit"):
                return
            if self.headers.get("X-Quorvalen-Client") != "1.1.2":
                return self.answer(400, {"error": "client", "reason": "client header missing"})
            if not pow_ok:
                return self.answer(428, {"reason": "proof of work does not fit"})
            if compact(member(run, "bench_version", None)) != "23":
                return self.answer(426, {"error": "version", "reason": "procedure version outdated",
                                         "client": {"latest": "1.2.0", "download": state.base + "/download"}})
            run_id = member(run, "run_id", "")
            token = member(run, "delete_token", "")
            known = run_id in state.runs
            state.runs[run_id] = token
            self.answer(200 if known else 201, {"run_id": run_id, "url": state.base + "/r/" + run_id})

        def do_DELETE(self):
            self.record(b"")
            if self.canned("delete"):
                return
            prefix = "/api/run/"
            run_id = self.path[len(prefix):] if self.path.startswith(prefix) else ""
            if run_id not in state.runs:
                return self.answer(404, {"reason": "not stored"})
            if self.headers.get("Authorization") != "Bearer " + state.runs[run_id]:
                return self.answer(403, {"reason": "token does not fit"})
            del state.runs[run_id]
            self.answer(204)

    return Handler


def main():
    port_file, log_path = sys.argv[1], sys.argv[2]
    plan = {}
    if len(sys.argv) > 3:
        with open(sys.argv[3], encoding="utf-8") as f:
            plan = json.load(f)
    state = State(plan)
    server = http.server.HTTPServer(("127.0.0.1", 0), make_handler(state, log_path))
    port = server.server_address[1]
    state.base = "http://127.0.0.1:%d" % port
    with open(port_file + ".tmp", "w", encoding="utf-8") as f:
        f.write(str(port))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()

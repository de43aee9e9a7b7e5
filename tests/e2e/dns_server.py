#!/usr/bin/env python3
"""dns_server.py ZONE HOST PORT: a private DNS server for the test domains, over UDP and TCP on
HOST:PORT until it is stopped. ZONE holds one record a line, "name TXT text" or "name A
address" ('#' starts a comment). It is authoritative only and forwards nothing: a name with
records of the asked type gets them, a name in the data without them an empty answer, every
other name NXDOMAIN at once, so no lookup of a test ever leaves the machine."""
import socket
import socketserver
import struct
import sys
import threading

TYPES = {"A": 1, "TXT": 16}
NOERROR, FORMERR, NXDOMAIN, NOTIMP = 0, 1, 3, 4


def read_zone(path):
    records = {}
    with open(path, encoding="utf-8") as zone:
        for line in zone:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, kind, value = line.split(None, 2)
            if kind == "A":
                data = socket.inet_aton(value)
            elif kind == "TXT":
                text = value.encode()
                if len(text) > 255:
                    raise SystemExit(f"{path}: text longer than one string: {line}")
                data = bytes([len(text)]) + text
            else:
                raise SystemExit(f"{path}: unknown record type: {line}")
            records.setdefault((name.lower().rstrip("."), TYPES[kind]), []).append(data)
    return records


def known_names(records):
    """Every name in the data and every name above one (which exists though it holds nothing)."""
    names = set()
    for name, _ in records:
        labels = name.split(".")
        names.update(".".join(labels[i:]) for i in range(len(labels)))
    return names


def parse_question(query):
    """(name, type, end of the question) of the query's first question."""
    labels, offset = [], 12
    while True:
        length = query[offset]
        offset += 1
        if length == 0:
            break
        if length > 63:
            raise ValueError("compressed or extended label in a question")
        labels.append(query[offset:offset + length].decode("ascii", "replace"))
        offset += length
    kind = struct.unpack("!H", query[offset:offset + 2])[0]
    return ".".join(labels).lower(), kind, offset + 4


def answer(query, records, names):
    if len(query) < 12:
        return None
    ident, flags, questions = struct.unpack("!HHH", query[:6])
    recursion_desired = flags & 0x0100
    try:
        if questions != 1 or flags & 0x8000:
            raise ValueError("not one question")
        name, kind, end = parse_question(query)
    except (ValueError, IndexError, struct.error):
        return struct.pack("!HHHHHH", ident, 0x8000 | recursion_desired | FORMERR, 0, 0, 0, 0)
    if (flags >> 11) & 0xF:
        code, found = NOTIMP, []
    else:
        found = records.get((name, kind), [])
        code = NOERROR if name in names else NXDOMAIN
    header = struct.pack("!HHHHHH", ident, 0x8400 | recursion_desired | code, 1, len(found), 0, 0)
    body = b"".join(struct.pack("!HHHIH", 0xC00C, kind, 1, 60, len(data)) + data for data in found)
    return header + query[12:end] + body


class UdpHandler(socketserver.BaseRequestHandler):
    def handle(self):
        query, sock = self.request
        reply = answer(query, self.server.records, self.server.names)
        if reply:
            sock.sendto(reply, self.client_address)


class TcpHandler(socketserver.BaseRequestHandler):
    def handle(self):
        while True:
            prefix = self.request.recv(2, socket.MSG_WAITALL)
            if len(prefix) < 2:
                return
            query = self.request.recv(struct.unpack("!H", prefix)[0], socket.MSG_WAITALL)
            reply = answer(query, self.server.records, self.server.names)
            if not reply:
                return
            self.request.sendall(struct.pack("!H", len(reply)) + reply)


class UdpServer(socketserver.ThreadingUDPServer):
    daemon_threads = True


class TcpServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    zone, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    records = read_zone(zone)
    servers = [UdpServer((host, port), UdpHandler), TcpServer((host, port), TcpHandler)]
    for server in servers:
        server.records, server.names = records, known_names(records)
    threading.Thread(target=servers[0].serve_forever, daemon=True).start()
    servers[1].serve_forever()


if __name__ == "__main__":
    main()

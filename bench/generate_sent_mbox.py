#!/usr/bin/env python3
"""Writes a sent-mail mbox for the reader's benchmark (seeded, so every run gets the same file).

Most messages are short letters; about one in 250 carries an attachment of up to 20 MB, so
that the total reaches the size asked for. Headers hold what real folders hold: display names
in quotes and encoded words, Cc and Bcc, groups, folded lines, Thunderbird status fields;
bodies hold ">From " lines and a forwarded message's headers.

usage: generate_sent_mbox.py PATH [--messages N] [--total-mb MB]
"""
import argparse
import base64
import random

MAX_ATTACHMENT = 20 << 20


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("path")
    parser.add_argument("--messages", type=int, default=100_000)
    parser.add_argument("--total-mb", type=int, default=1024)
    args = parser.parse_args()
    rng = random.Random(27)
    # A pool of correspondents, some far more frequent than others.
    pool = [f"person{i}@firma{i % 700}.example" for i in range(6000)]
    names = ["Anna Müller", "Jörg Weiß", "Ömer Şahin", "Zoë Brontë", "Li Wei"]
    filler = base64.encodebytes(rng.randbytes(3 << 20))  # 76-column lines
    text = ("Guten Tag,\n\nanbei die Unterlagen.\n>From unserer Seite alles klar.\n\n"
            "-------- Weitergeleitete Nachricht --------\nFrom: x@weiter.example\n"
            "To: y@weiter.example\n\nMit freundlichen Grüßen\n").encode()
    # Every 250th message carries an attachment: one in twenty of those the largest, the
    # others share what the total leaves.
    big_every, largest_every = 250, 20
    big_count = args.messages // big_every
    largest_count = big_count // largest_every
    small_size = 3000
    budget = (args.total_mb << 20) - args.messages * (small_size + 600)
    big_size = max(0, budget - largest_count * MAX_ATTACHMENT) // max(1, big_count - largest_count)
    with open(args.path, "wb") as out:
        for n in range(args.messages):
            to = [pool[int(rng.paretovariate(1.2)) % len(pool)] for _ in range(rng.randint(1, 3))]
            name = names[n % len(names)].encode()
            header = [
                b"From sender@home.example Mon Jan  5 09:12:00 2026",
                b"Date: %s, %d Jan 2026 09:%02d:00 +0100" % (b"Mon", 1 + n % 28, n % 60),
                b"From: Ich <ich@home.example>",
                b"X-Mozilla-Status: %04x" % (8 if n % 997 == 0 else 1),
                b'To: "' + name + b'" <' + to[0].encode() + b">" +
                b"".join(b",\n\t" + a.encode() for a in to[1:]),
            ]
            if n % 3 == 0:
                header.append(b"Cc: =?utf-8?Q?M=C3=BCller,_Anna?= <" +
                              pool[(n * 7) % len(pool)].encode() + b">")
            if n % 11 == 0:
                header.append(b"Bcc: Team: " + pool[n % 50].encode() + b", " +
                              pool[(n + 1) % 50].encode() + b";")
            header.append(b"Subject: Nachricht %d" % n)
            size = small_size
            if n % big_every == big_every - 1:
                big = n // big_every
                size = MAX_ATTACHMENT if big % largest_every == largest_every - 1 else big_size
            body = bytearray(text)
            while len(body) < size:
                body += filler[: size - len(body)]
            out.write(b"\n".join(header) + b"\n\n" + bytes(body) + b"\n\n")


if __name__ == "__main__":
    main()

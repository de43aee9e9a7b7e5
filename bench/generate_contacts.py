#!/usr/bin/env python3
"""Writes a reproducible contact folder for the whitelist benchmarks.

usage: generate_contacts.py FOLDER [--lists N] [--lines N] [--distinct]
       generate_contacts.py FOLDER --repeat-line-mb N    one list of N MB, one line repeated
       generate_contacts.py FOLDER --long-line-mb N      one list that is one "*@" line of N MB

Lists hold mostly sender addresses of a few thousand domains (a few very common ones, as real
contact lists do), in mixed case, with some "*@" patterns, comments and empty lines. With
--distinct every line names a domain of its own, about a third of them with umlauts. With
--providers the most common domains are shared mail providers (gmail.com, web.de, ...), whose
addresses the filter formats write one by one.
"""
import argparse
import os
import random

FIRST = ["info", "kontakt", "vertrieb", "service", "anna", "max", "julia", "Buchhaltung",
         "support", "noreply", "office", "h.mueller", "s.schmidt", "team", "Bestellung"]
TLDS = ["de", "com", "org", "net", "at", "ch", "eu", "info"]
JUNK = ["", "; Kunden aus Bayern", "# alte Adressen", "example.com", "siehe Ticket 4711"]
PROVIDERS = ["gmail.com", "web.de", "gmx.de", "t-online.de", "outlook.com", "yahoo.de",
             "icloud.com", "freenet.de"]
UMLAUT_WORDS = ["müller", "bäckerei", "größe", "köln", "grün", "übersee", "straße", "Öko"]


def domain_pool(rng, count):
    words = ["mail", "shop", "verlag", "technik", "bau", "gruppe", "haus", "werk", "netz",
             "daten", "logistik", "praxis", "kanzlei", "medien", "energie", "handel"]
    pool = set()
    while len(pool) < count:
        name = rng.choice(words) + rng.choice(words) + str(rng.randrange(1000))
        pool.add(name + "." + rng.choice(TLDS))
    return sorted(pool)


def mixed_case(rng, text):
    return text.upper() if rng.random() < 0.05 else (text.capitalize() if rng.random() < 0.2 else text)


def line_for(rng, domains, distinct_index=None):
    roll = rng.random()
    if distinct_index is None and roll < 0.05:
        return rng.choice(JUNK)
    if distinct_index is None:
        # A skewed choice: low indexes (the big providers and partners) come up most often.
        domain = domains[min(int(rng.paretovariate(1.2)) - 1, len(domains) - 1)] \
            if rng.random() < 0.5 else rng.choice(domains)
    else:
        domain = "d%07d-%s" % (distinct_index, rng.choice(domains))
        if distinct_index % 3 == 0:
            domain = rng.choice(UMLAUT_WORDS) + "-" + domain
    if roll < 0.15:
        return "*@" + mixed_case(rng, domain)
    return mixed_case(rng, rng.choice(FIRST)) + str(rng.randrange(100)) + "@" + mixed_case(rng, domain)


def write_one_big_list(args):
    os.makedirs(args.folder, exist_ok=True)
    megabyte = 1024 * 1024
    with open(os.path.join(args.folder, "gross.kontakt"), "wb") as out:
        if args.repeat_line_mb:
            line = b"Info@Example-Partner.de\r\n"
            chunk = line * (megabyte // len(line))
            for _ in range(args.repeat_line_mb):
                out.write(chunk)
        else:
            out.write(b"*@")
            for _ in range(args.long_line_mb):
                out.write(b"abcdefghij" * (megabyte // 10))
            out.write(b"\r\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--lists", type=int, default=1000)
    parser.add_argument("--lines", type=int, default=1000000)
    parser.add_argument("--distinct", action="store_true")
    parser.add_argument("--providers", action="store_true")
    parser.add_argument("--repeat-line-mb", type=int)
    parser.add_argument("--long-line-mb", type=int)
    args = parser.parse_args()
    if args.repeat_line_mb or args.long_line_mb:
        write_one_big_list(args)
        return
    rng = random.Random(20261215)
    domains = domain_pool(rng, 5000)
    if args.providers:
        domains = PROVIDERS + domains[len(PROVIDERS):]
    os.makedirs(args.folder, exist_ok=True)
    per_list = args.lines // args.lists
    index = 0
    for number in range(args.lists):
        lines = []
        for _ in range(per_list):
            lines.append(line_for(rng, domains, index if args.distinct else None))
            index += 1
        with open(os.path.join(args.folder, "liste%04d.kontakt" % number), "wb") as out:
            out.write(("\r\n".join(lines) + "\r\n").encode("utf-8"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes an ordinary address book of about SIZE megabytes: many small vCards, rows of an
Outlook-like CSV, or LDIF records, with names, phone numbers and one or two addresses each,
drawn from a pool of distinct addresses (an export of a large shared book repeats people).
usage: generate_address_books.py vcard|csv|ldif FILE [--total-mb SIZE] [--pool N]"""
import argparse
import random

FIRST = ["Anna", "Bernd", "Clara", "Dieter", "Elke", "Frank", "Gabi", "Hans", "Jürgen", "Karin"]
LAST = ["Muster", "Weber", "Müller", "Schmidt", "Fischer", "Becker", "Wagner", "Hoffmann"]
DOMAINS = ["beispiel.de", "firma.example", "verein.example", "kanzlei-weber.example",
           "bäckerei-schmidt.example", "privat-post.example"]


def person(rng, pool):
    number = rng.randrange(pool)
    first, last = FIRST[number % len(FIRST)], LAST[number // len(FIRST) % len(LAST)]
    mail = f"{first.lower()}.{last.lower()}{number}@{DOMAINS[number % len(DOMAINS)]}"
    second = f"p{number}@{DOMAINS[(number + 1) % len(DOMAINS)]}"
    phone = f"+49 30 {rng.randrange(10**6, 10**7)}"
    return first, last, mail, second, phone


def vcard(rng, pool):
    first, last, mail, second, phone = person(rng, pool)
    return (f"BEGIN:VCARD\r\nVERSION:3.0\r\nN:{last};{first};;;\r\nFN:{first} {last}\r\n"
            f"EMAIL;TYPE=INTERNET,WORK:{mail}\r\nEMAIL;TYPE=INTERNET,HOME:{second}\r\n"
            f"TEL;TYPE=WORK:{phone}\r\nNOTE:Kunde seit 2019\\, Ansprechpartner Einkauf\r\n"
            f"END:VCARD\r\n")


def csv_row(rng, pool):
    first, last, mail, second, phone = person(rng, pool)
    return (f'"{first}","{last}","Firma GmbH","{phone}","Hauptstraße 1","10115","Berlin",'
            f'"{mail}","SMTP","{second}","SMTP"\r\n')


def ldif(rng, pool):
    first, last, mail, second, phone = person(rng, pool)
    return (f"dn: cn={first} {last},mail={mail}\nobjectclass: top\nobjectclass: person\n"
            f"objectclass: inetOrgPerson\ncn: {first} {last}\ngivenName: {first}\nsn: {last}\n"
            f"mail: {mail}\nmozillaSecondEmail: {second}\ntelephoneNumber: {phone}\n\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["vcard", "csv", "ldif"])
    parser.add_argument("file")
    parser.add_argument("--total-mb", type=int, default=1024)
    parser.add_argument("--pool", type=int, default=20000)
    args = parser.parse_args()
    rng = random.Random(35)
    write = {"vcard": vcard, "csv": csv_row, "ldif": ldif}[args.kind]
    target = args.total_mb << 20
    written = 0
    with open(args.file, "w", encoding="utf-8", newline="") as out:
        if args.kind == "csv":
            written += out.write('"Vorname","Nachname","Firma","Telefon geschäftlich",'
                                 '"Straße geschäftlich","Postleitzahl geschäftlich",'
                                 '"Ort geschäftlich","E-Mail-Adresse","E-Mail-Typ",'
                                 '"E-Mail 2: Adresse","E-Mail 2: Typ"\r\n')
        while written < target:
            chunk = "".join(write(rng, args.pool) for _ in range(2000))
            written += len(chunk.encode())
            out.write(chunk)


if __name__ == "__main__":
    main()

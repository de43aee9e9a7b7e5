#!/usr/bin/env python3
"""Writes a Postfix mail.log of about --total-mb megabytes (RFC 3339 times): submissions by
authenticated users and local pickup delivered to a few thousand outside recipients, inbound
mail delivered locally, deferrals, bounces and content-filter hops, interleaved as a busy
server logs them."""
import argparse
import datetime
import random


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("path")
    parser.add_argument("--total-mb", type=int, default=1024)
    args = parser.parse_args()
    rng = random.Random(36)
    recipients = [f"user{i}@partner{i % 997}.example" for i in range(5000)]
    limit = args.total_mb << 20
    start = datetime.datetime(2026, 12, 1, tzinfo=datetime.timezone(datetime.timedelta(hours=1)))
    written = 0
    number = 0
    with open(args.path, "w", buffering=1 << 20) as out:
        while written < limit:
            number += 1
            stamp = (start + datetime.timedelta(seconds=number // 20)).isoformat(timespec="microseconds")
            qid = f"{number:010X}"
            to = rng.choice(recipients)
            kind = number % 10
            if kind < 4:
                lines = [
                    f"postfix/submission/smtpd[{number % 30000}]: {qid}: client=unknown[192.0.2.{number % 250}], sasl_method=PLAIN, sasl_username=user{number % 40}",
                    f"postfix/cleanup[222]: {qid}: message-id=<{number}@ours.example>",
                    f"postfix/qmgr[90]: {qid}: from=<user{number % 40}@ours.example>, size={1000 + number % 50000}, nrcpt=1 (queue active)",
                    f"postfix/smtp[{number % 30000}]: {qid}: to=<{to}>, relay=mx.partner.example[198.51.100.{number % 250}]:25, delay=0.5, delays=0.1/0/0.2/0.2, dsn=2.0.0, status=sent (250 2.0.0 Ok: queued as ABC{number})",
                    f"postfix/qmgr[90]: {qid}: removed",
                ]
            elif kind < 5:
                lines = [
                    f"postfix/pickup[333]: {qid}: uid=1000 from=<user{number % 40}>",
                    f"postfix/qmgr[90]: {qid}: from=<user{number % 40}@ours.example>, size=800, nrcpt=1 (queue active)",
                    f"postfix/smtp[{number % 30000}]: {qid}: to=<{to}>, relay=mx.partner.example[198.51.100.7]:25, delay=30, dsn=4.4.1, status=deferred (connect to mx.partner.example[198.51.100.7]:25: Connection timed out)",
                    f"postfix/smtp[{number % 30000}]: {qid}: to=<{to}>, relay=mx.partner.example[198.51.100.7]:25, delay=300, dsn=2.0.0, status=sent (250 Ok)",
                    f"postfix/qmgr[90]: {qid}: removed",
                ]
            else:
                lines = [
                    f"postfix/smtpd[{number % 30000}]: connect from mx.elsewhere.example[203.0.113.{number % 250}]",
                    f"postfix/smtpd[{number % 30000}]: {qid}: client=mx.elsewhere.example[203.0.113.{number % 250}]",
                    f"postfix/cleanup[222]: {qid}: message-id=<{number}@elsewhere.example>",
                    f"postfix/qmgr[90]: {qid}: from=<news@elsewhere.example>, size=20000, nrcpt=1 (queue active)",
                    f"postfix/lmtp[{number % 30000}]: {qid}: to=<user{number % 40}@ours.example>, relay=imap.ours.example[192.0.2.20]:24, delay=0.2, dsn=2.0.0, status=sent (250 2.0.0 Ok)",
                    f"postfix/qmgr[90]: {qid}: removed",
                    f"postfix/smtpd[{number % 30000}]: disconnect from mx.elsewhere.example[203.0.113.{number % 250}] ehlo=1 mail=1 rcpt=1 data=1 quit=1 commands=5",
                ]
            text = "".join(f"{stamp} mx {line}\n" for line in lines)
            out.write(text)
            written += len(text)


if __name__ == "__main__":
    main()

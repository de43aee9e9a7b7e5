#!/usr/bin/env python3
"""The baseline: the recipients of a sent-mail mbox with Python's own mailbox and email
modules, counted and dated as the reader does (at least two messages by default).

usage: sent_mail_python.py MBOX [MIN_MESSAGES]
"""
import email.utils
import mailbox
import sys

FIELDS = ("To", "Cc", "Bcc", "Resent-To", "Resent-Cc", "Resent-Bcc")


def main():
    least = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    counts, last, messages = {}, {}, 0
    for message in mailbox.mbox(sys.argv[1], create=False):
        status = int(message.get("X-Mozilla-Status", "0") or "0", 16)
        if status & 0x0008 or message.get("X-Mozilla-Draft-Info"):
            continue
        if message.get("Auto-Submitted", "no").split(";")[0].strip().lower() != "no":
            continue
        messages += 1
        try:
            day = email.utils.parsedate_to_datetime(message["Date"]).date().isoformat()
        except (TypeError, ValueError):
            day = ""
        seen = set()
        values = [str(v) for f in FIELDS for v in message.get_all(f, [])]
        for _, address in email.utils.getaddresses(values):
            local, at, domain = address.rpartition("@")
            if not at or not local or not domain or domain.startswith("["):
                continue
            key = local + "@" + domain.lower()
            if key in seen:
                continue
            seen.add(key)
            counts[key] = counts.get(key, 0) + 1
            last[key] = max(last.get(key, ""), day)
    kept = sum(1 for count in counts.values() if count >= least)
    print(f"{messages} messages, {kept} addresses")


if __name__ == "__main__":
    main()

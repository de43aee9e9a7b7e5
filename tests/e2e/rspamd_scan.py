#!/usr/bin/env python3
"""rspamd_scan.py PORT SENDER HEADER_FROM CLIENT [HELO [DKIM_KEY]]: scans one message through
rspamd's HTTP /checkv2 API as a mail server hands it over (envelope sender, recipient, CLIENT, an
address on the internet, not rspamc) and prints the action with the symbols that explain it,
for example "no action: GREYLIST_AUSNAHMEN" or "soft reject: GREYLIST new record"; the SPF, DKIM
and DMARC symbols follow in brackets where rspamd gave them. With DKIM_KEY the message is signed
for the From: header's domain, selector "test"."""
import http.client
import json
import sys
import uuid

import dkim_sign

port, sender, header_from, client = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
helo = sys.argv[5] if len(sys.argv) > 5 and sys.argv[5] else "client.greylist-test.invalid"
dkim_key = sys.argv[6] if len(sys.argv) > 6 else ""
# Each message is new: rspamd greylists by body as well, and equal bodies share a record.
message = (
    f"From: {header_from}\r\nTo: postmaster@example.test\r\nSubject: Test\r\n"
    f"Message-ID: <{uuid.uuid4()}@client.greylist-test.invalid>\r\n"
    f"Date: Tue, 15 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
    f"Content-Type: text/plain; charset=utf-8\r\n\r\nHallo {uuid.uuid4()}\r\n"
)
if dkim_key:
    message = dkim_sign.sign(message, header_from.rsplit("@", 1)[-1], "test", dkim_key)
message = message.encode()
headers = {
    "From": sender,
    "Rcpt": "postmaster@example.test",
    "IP": client,
    "Helo": helo,
    "User-Agent": "greylist-e2e",
    "Content-Length": str(len(message)),
}
connection = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
connection.putrequest("POST", "/checkv2")
for name, value in headers.items():
    connection.putheader(name, value.encode())  # UTF-8 bytes, as an SMTPUTF8 server passes them
connection.endheaders(message)
result = json.load(connection.getresponse())
symbols = result.get("symbols", {})
explained = sorted(name for name in symbols if name.startswith("GREYLIST_AUSNAHMEN"))
if "GREYLIST" in symbols:
    explained.append("GREYLIST " + symbols["GREYLIST"].get("options", [""])[-1])
authentication = sorted(name for name in symbols if name.startswith(("R_SPF_", "R_DKIM_", "DMARC_")))
print(f"{result.get('action')}: {' '.join(explained)}"
      + (f" [{' '.join(authentication)}]" if authentication else ""))

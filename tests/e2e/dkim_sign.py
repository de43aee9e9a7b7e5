"""A DKIM signature (RFC 6376, rsa-sha256, relaxed/relaxed) for the test messages, signed with
openssl, so that a test can show what a domain's own signature is worth to the filter."""
import base64
import hashlib
import re
import subprocess

SIGNED_HEADERS = ("from", "to", "subject", "date", "message-id")


def _relaxed_header(name, value):
    value = re.sub(r"[ \t]+", " ", re.sub(r"\r\n(?=[ \t])", "", value)).strip()
    return f"{name.lower().strip()}:{value}"


def _relaxed_body(body):
    lines = [re.sub(r"[ \t]+", " ", line).rstrip(" ") for line in body.split("\r\n")]
    while lines and lines[-1] == "":
        lines.pop()
    return "".join(line + "\r\n" for line in lines)


def sign(message, domain, selector, key_file):
    """MESSAGE (text with CRLF lines) with a DKIM-Signature header of DOMAIN in front."""
    head, body = message.split("\r\n\r\n", 1)
    fields = {}
    for field in re.split(r"\r\n(?![ \t])", head):
        name, value = field.split(":", 1)
        fields[name.lower()] = (name, value)
    body_hash = base64.b64encode(hashlib.sha256(_relaxed_body(body).encode()).digest()).decode()
    signature = (f"v=1; a=rsa-sha256; c=relaxed/relaxed; d={domain}; s={selector}; "
                 f"h={':'.join(SIGNED_HEADERS)}; bh={body_hash}; b=")
    data = "".join(_relaxed_header(*fields[name]) + "\r\n" for name in SIGNED_HEADERS)
    data += _relaxed_header("DKIM-Signature", signature)
    signed = subprocess.run(["openssl", "dgst", "-sha256", "-sign", key_file], input=data.encode(),
                            capture_output=True, check=True).stdout
    return f"DKIM-Signature: {signature}{base64.b64encode(signed).decode()}\r\n{message}"

#!/usr/bin/env python3
"""Writes the benchmarks' Maildir folder: the same mail for the same seed, every time.

usage: bench/make-corpus.py FOLDER [--messages 2000] [--attachments 3] [--seed 1]

FOLDER gets cur/, new/ and tmp/. Each message (in cur/, no flags set) has a short text body
and the given number of attachments: documents, pictures, archives and text of 1 KiB to
256 KiB (sizes spread evenly on a log scale), base64 in the message, named from a small set so
that names repeat across messages and the naming rules meet taken names. Ends by printing the
number of messages and the bytes of attachment content.
"""
import argparse
import os
import random
from datetime import datetime, timedelta, timezone
from email.message import EmailMessage
from email.utils import format_datetime

# Extension and MIME type of each kind of attachment.
KINDS = [
    ("pdf", "application/pdf"),
    ("docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
    ("xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
    ("png", "image/png"),
    ("jpg", "image/jpeg"),
    ("zip", "application/zip"),
    ("txt", "text/plain"),
    ("csv", "text/csv"),
]
# Base names, one of them beyond ASCII; with the message number modulo 50 they repeat.
BASES = ["invoice", "report", "scan", "photo", "minutes", "budget", "draft", "Übersicht"]
SUBJECT_PREFIXES = ["", "RE: ", "FW: "]


def attachment(rng, number):
    extension, mime = rng.choice(KINDS)
    maintype, subtype = mime.split("/")
    size = int(2 ** rng.uniform(10, 18))
    name = f"{rng.choice(BASES)}-{number % 50}.{extension}"
    return rng.randbytes(size), maintype, subtype, name


def message(rng, seed, number, attachments, first_date):
    mail = EmailMessage()
    mail["From"] = f"Sender {number % 37} <sender{number % 37}@example.org>"
    mail["To"] = f"Recipient {number % 11} <rcpt{number % 11}@example.com>"
    mail["Subject"] = f"{rng.choice(SUBJECT_PREFIXES)}Quarterly figures {number}"
    mail["Date"] = format_datetime(first_date + timedelta(minutes=7 * number))
    mail["Message-ID"] = f"<corpus-{seed}-{number}@example.org>"
    mail.set_content(f"Message {number}.\nThe files are attached.\n")
    content = 0
    for _ in range(attachments):
        data, maintype, subtype, name = attachment(rng, number)
        mail.add_attachment(data, maintype=maintype, subtype=subtype, filename=name)
        content += len(data)
    return bytes(mail), content


def main():
    parser = argparse.ArgumentParser(description="Write the benchmarks' Maildir folder.")
    parser.add_argument("folder")
    parser.add_argument("--messages", type=int, default=2000)
    parser.add_argument("--attachments", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(args.folder, sub), exist_ok=True)
    rng = random.Random(args.seed)
    first_date = datetime(2024, 1, 1, 8, 0, tzinfo=timezone.utc)
    total = 0
    for number in range(args.messages):
        data, content = message(rng, args.seed, number, args.attachments, first_date)
        total += content
        # Written under tmp/ and moved into cur/, as a delivering agent does.
        name = f"{1700000000 + number}.M{number}P{args.seed}.corpus"
        scratch = os.path.join(args.folder, "tmp", name)
        with open(scratch, "wb") as f:
            f.write(data)
        os.replace(scratch, os.path.join(args.folder, "cur", name + ":2,"))
    print(f"{args.messages} messages, {total} attachment bytes")


if __name__ == "__main__":
    main()

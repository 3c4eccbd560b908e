#!/usr/bin/env python3
"""Files of the Debian package that are made from others at build time.

  linux_package_files.py changelog HISTORY VERSION MAINTAINER OUT
      The package's changelog (Debian's format, gzip-compressed) from History.txt: one
      entry per "Ver X.Y.Z (YYYY年M月D日)" heading, its "・" points as the entry's items.
      Fails when the newest entry is not VERSION.
  linux_package_files.py gzip IN OUT
      IN compressed with no name and no time stamp in the header, so that the same input
      always gives the same bytes.
"""
import datetime
import gzip
import re
import sys
from pathlib import Path

HEADING = re.compile(r"^Ver (\S+) \((\d{4})年(\d{1,2})月(\d{1,2})日\)\s*$")
# History.txt dates a version by the day, in Japan.
JST = datetime.timezone(datetime.timedelta(hours=9))


def history_entries(text):
    """(version, date, items) for each version, newest first as History.txt lists them;
    items are lists of lines, the continuation lines of a point kept as they wrap."""
    entries = []
    for line in text.splitlines():
        heading = HEADING.match(line)
        if heading:
            year, month, day = (int(part) for part in heading.groups()[1:])
            entries.append((heading[1], datetime.datetime(year, month, day, tzinfo=JST), []))
            continue
        stripped = line.strip()
        if not entries or not stripped:
            continue
        items = entries[-1][2]
        if stripped.startswith("・"):
            items.append([stripped[1:].strip()])
        elif items:
            items[-1].append(stripped)
    return entries


def changelog(history, version, maintainer):
    text = Path(history).read_bytes().decode("utf-8-sig").replace("\r\n", "\n")
    entries = history_entries(text)
    if not entries or entries[0][0] != version:
        newest = entries[0][0] if entries else "none"
        raise SystemExit(f"{history}: the newest version is {newest}, the project's {version}")
    out = []
    for number, date, items in entries:
        if not items:
            raise SystemExit(f"{history}: Ver {number} lists no changes")
        out.append(f"pendrel ({number}) unstable; urgency=medium\n\n")
        for item in items:
            out.append(f"  * {item[0]}\n")
            out.extend(f"    {line}\n" for line in item[1:])
        stamp = date.strftime("%a, %d %b %Y %H:%M:%S %z")
        out.append(f"\n -- {maintainer}  {stamp}\n\n")
    return "".join(out).rstrip("\n").encode("utf-8") + b"\n"


def write_gzip(data, out):
    with open(out, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw,
                                               compresslevel=9, mtime=0) as packed:
        packed.write(data)


def main(argv):
    if len(argv) == 6 and argv[1] == "changelog":
        write_gzip(changelog(argv[2], argv[3], argv[4]), argv[5])
    elif len(argv) == 4 and argv[1] == "gzip":
        write_gzip(Path(argv[2]).read_bytes(), argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)

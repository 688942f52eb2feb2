#!/usr/bin/env python3
"""Our EXIF rows, printed by `phototool exif` under Wine, against ExifTool's
reading of the same tags, on real camera photos.

    exif_vs_exiftool.py WINE_RUN PHOTOTOOL_EXE PHOTO_DIR

Skips (exit 0 with a note) without exiftool or without the photos."""
import os
import shutil
import subprocess
import sys

# (kind, our English label, ExifTool tag printed with -n, comparison)
PAIRS = [
    (1, "Maker", "-IFD0:Make", "text"),
    (1, "Model", "-IFD0:Model", "text"),
    (1, "DateTime", "-IFD0:ModifyDate", "text"),
    (1, "Orientation", "-IFD0:Orientation", "orientation"),
    (1, "X Resolution", "-IFD0:XResolution", "number"),
    (1, "JPeg Image", "-Composite:ImageSize", "size"),
    (2, "Org. dateTime", "-ExifIFD:DateTimeOriginal", "text"),
    (2, "Exposure time", "-ExifIFD:ExposureTime", "exposure"),
    (2, "Fnumber", "-ExifIFD:FNumber", "number"),
    (2, "Iso speed rating", "-ExifIFD:ISO", "number"),
    (2, "Focal length", "-ExifIFD:FocalLength", "number"),
    (2, "EXIF image width", "-ExifIFD:ExifImageWidth", "number"),
]
ORIENTATIONS = ["top left", "top right", "bottom right", "bottom left",
                "left top", "right top", "right bottom", "left bottom"]


def number(text):
    try:
        return float(text.split()[0])
    except (ValueError, IndexError):
        return float("nan")


def near(ours, theirs, relative):
    return abs(ours - theirs) <= relative * max(1.0, abs(theirs))


def agrees(kind, ours, theirs):
    if kind == "text":
        return ours == theirs
    if kind == "number":
        return near(number(ours), number(theirs), 1e-3)
    if kind == "exposure":
        value = 1 / number(ours[2:]) if ours.startswith("1/") else number(ours)
        return near(value, number(theirs), 0.01)
    if kind == "orientation":
        n = int(theirs) if theirs.isdigit() else 0
        return ours == (ORIENTATIONS[n - 1] if 1 <= n <= 8 else "undefined")
    if kind == "size":
        width, height = theirs.split()
        return ours.split(" pixels")[0] == f"{width} x {height}"
    raise ValueError(kind)


def is_exif_jpeg(path):
    with open(path, "rb") as f:
        head = f.read(64)
    return head[:2] == b"\xff\xd8" and b"Exif\0\0" in head


def main():
    wine_run, phototool, photo_dir = sys.argv[1:4]
    if not shutil.which("exiftool"):
        print("skipped: exiftool is not installed (tools/setup.sh installs it)")
        return 0
    if not os.path.isdir(photo_dir):
        print(f"skipped: no camera photos in {photo_dir} (tools/setup.sh fetches them)")
        return 0
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    failures = photos = 0
    for name in sorted(os.listdir(photo_dir)):
        path = os.path.join(photo_dir, name)
        if not is_exif_jpeg(path):
            continue
        photos += 1
        run = subprocess.run([wine_run, phototool, "exif", "Z:" + path.replace("/", "\\")],
                             capture_output=True, env=env)
        if run.returncode != 0:
            print(f"{name}: phototool failed: {run.stdout.decode(errors='replace')}")
            failures += 1
            continue
        rows = {}
        for line in run.stdout.decode("utf-8").splitlines():
            parts = line.split("\t")
            if len(parts) == 3:
                rows.setdefault((int(parts[0]), parts[1]), parts[2])
        theirs = subprocess.run(["exiftool", "-s3", "-f", "-n"] + [p[2] for p in PAIRS] + [path],
                                capture_output=True, text=True).stdout.splitlines()
        for (kind, label, tag, compare), their in zip(PAIRS, theirs):
            ours = rows.get((kind, label))
            if their == "-":
                ok = ours is None
            else:
                ok = ours is not None and agrees(compare, ours, their)
            if not ok:
                print(f"{name} {tag}: ours {ours!r}, ExifTool {their!r}")
                failures += 1
    print(f"{photos} photos compared, {failures} disagreements")
    return 1 if failures or photos < 4 else 0


if __name__ == "__main__":
    sys.exit(main())

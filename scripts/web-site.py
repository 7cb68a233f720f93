#!/usr/bin/env python3
"""Puts the browser build together as a site: the compiled game, the page, the manifest, icons
drawn here, and the service worker, all stamped with one hash of the build. Prints what each file
weighs as sent (gzip), which is what a phone downloads on its first visit.

Usage: scripts/web-site.py BUILD_DIR SITE_DIR
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WEB = os.path.join(ROOT, "web")
# The first visit's budget, everything gzipped.
BUDGET = 1_500_000
# The compiled programs: the game, and the song maker the page runs in a worker. They are asked
# for with the build's hash in their address, so a new build never mixes with an old one's.
PROGRAMS = ("rollway.js", "rollway.wasm", "rollway-songs.js", "rollway-songs.wasm")

# The icon: a cyan ball rolling down a magenta track, on the page's night blue. `inset` keeps the
# maskable icon's drawing inside the circle that launchers may cut it to.
def draw_icon(path, size, inset=1.0):
    s = size / 512.0 * inset
    o = size / 2.0

    def p(x, y):
        return f"{o + (x - 256) * s:.1f},{o + (y - 256) * s:.1f}"

    subprocess.run(
        ["convert", "-size", f"{size}x{size}", "xc:#05061a",
         "-fill", "#ff2bd6", "-draw", f"polygon {p(120, 512)} {p(392, 512)} {p(300, 250)} {p(212, 250)}",
         "-fill", "#05061a", "-draw", f"polygon {p(170, 512)} {p(342, 512)} {p(286, 262)} {p(226, 262)}",
         "(", "-size", f"{size}x{size}", "xc:none", "-fill", "#00ffff",
         "-draw", f"circle {p(256, 230)} {p(256, 120)}", "-blur", f"0x{max(1, size // 40)}", ")",
         "-composite",
         "-fill", "#bff", "-draw", f"circle {p(256, 230)} {p(256, 138)}",
         "-fill", "#00ffff", "-draw", f"circle {p(256, 230)} {p(256, 146)}",
         # A few dozen colours say it all and keep the icons a few kilobytes each.
         "-colors", "48", "-strip", "-define", "png:exclude-chunks=date,time", "PNG8:" + path],
        check=True)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, site = sys.argv[1], sys.argv[2]
    for name in PROGRAMS:
        if not os.path.isfile(os.path.join(build, name)):
            sys.exit(f"web-site: {build}/{name} is missing; build the web target first")
    if shutil.which("convert") is None:
        sys.exit("web-site: ImageMagick's convert is missing; run scripts/setup")

    if os.path.isdir(site):
        shutil.rmtree(site)
    os.makedirs(os.path.join(site, "icons"))
    for name in PROGRAMS:
        shutil.copyfile(os.path.join(build, name), os.path.join(site, name))
    shutil.copyfile(os.path.join(WEB, "manifest.webmanifest"), os.path.join(site, "manifest.webmanifest"))
    draw_icon(os.path.join(site, "icons", "icon-180.png"), 180)
    draw_icon(os.path.join(site, "icons", "icon-192.png"), 192)
    draw_icon(os.path.join(site, "icons", "icon-512.png"), 512)
    draw_icon(os.path.join(site, "icons", "icon-maskable-512.png"), 512, inset=0.75)

    page = open(os.path.join(WEB, "index.html"), encoding="utf-8").read()
    worker = open(os.path.join(WEB, "sw.js"), encoding="utf-8").read()
    files = sorted(
        os.path.relpath(os.path.join(d, f), site).replace(os.sep, "/")
        for d, _, names in os.walk(site) for f in names)
    digest = hashlib.sha256()
    for name in files:
        digest.update(name.encode() + b"\0")
        digest.update(open(os.path.join(site, name), "rb").read())
    digest.update(page.encode())
    digest.update(worker.encode())
    build_hash = digest.hexdigest()[:16]

    sizes = {name: os.path.getsize(os.path.join(site, name)) for name in files}
    # The songs the page makes are kept under the song maker's own hash: a build that leaves the
    # song code alone finds the music a visit before made.
    songs = hashlib.sha256(open(os.path.join(site, "rollway-songs.wasm"), "rb").read()).hexdigest()[:16]
    stamp = json.dumps({"hash": build_hash, "files": sizes, "songs": songs}, sort_keys=True)
    page, n = re.subn(r"/\*BUILD\*/.*?/\*END\*/", lambda _: stamp, page, count=1, flags=re.S)
    if n != 1:
        sys.exit("web-site: web/index.html has lost its /*BUILD*/ ... /*END*/ mark")
    open(os.path.join(site, "index.html"), "w", encoding="utf-8").write(page)

    # The worker keeps the page and everything it asks for, by the addresses it asks with.
    cached = ["index.html"] + [
        f"{name}?v={build_hash}" if name in PROGRAMS else name
        for name in files]
    worker = worker.replace("__BUILD_HASH__", build_hash).replace("__BUILD_FILES__", json.dumps(cached))
    open(os.path.join(site, "sw.js"), "w", encoding="utf-8").write(worker)

    total = 0
    rows = []
    for name in sorted(files + ["index.html", "sw.js"]):
        data = open(os.path.join(site, name), "rb").read()
        # PNGs are compressed already: the server sends them as they are.
        sent = len(data) if name.endswith(".png") else len(gzip.compress(data, 9))
        total += sent
        rows.append((name, len(data), sent))
    print(f"web-site: build {build_hash} in {site}")
    print(f"  {'file':<28}{'bytes':>10}{'sent (gzip)':>14}")
    for name, raw, sent in rows:
        print(f"  {name:<28}{raw:>10}{sent:>14}")
    verdict = "within" if total <= BUDGET else "OVER"
    print(f"  {'all of it':<28}{'':>10}{total:>14}  ({verdict} the first visit's {BUDGET} bytes)")
    return 0 if total <= BUDGET else 1


if __name__ == "__main__":
    sys.exit(main())

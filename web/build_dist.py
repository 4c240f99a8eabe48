#!/usr/bin/python3
"""Lays out the web app in one folder that any static host can serve.

    build_dist.py --source SOURCE_TREE --wasm-dir BUILD_DIR --out DIST

Copies the page, its script modules (web/page/ bundled by esbuild into page/main.js, the
later parts' module it imports after the first frame and the module the two share, and
page/assets.js with the asset table filled in), the style sheet minified, vantor.js and vantor.wasm, the
images (and the first screen's again, in one sheet), the manifest, its screenshots and the icons
(PNG, drawn from assets/images/icon.svg and assets/icons/icon-maskable.svg with rsvg-convert);
subsets the two DejaVu Sans faces to the characters the app can draw (WOFF2); writes the service
worker with the list of every file, the SHA-256 of each and a hash of the build's content;
writes a brotli (.br) and a gzip (.gz) copy beside each text file. Uses Debian's fonttools and
brotli.
"""
import argparse
import base64
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import brotli

import split_wasm

from fontTools import subset
from fontTools.ttLib import TTFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FACES = {"dejavu-sans.woff2": "DejaVuSans.ttf", "dejavu-sans-bold.woff2": "DejaVuSans-Bold.ttf"}
# Where the app's texts, labels and sayings are written.
TEXT_FOLDERS = ["app", "training", "record", "settings", "services", "shell", "program", "save",
                "progress",
                "platform/web", "web", "assets"]
TEXT_SUFFIXES = (".cpp", ".hpp", ".tsv", ".html", ".txt", ".md")


def app_characters(source):
    """Every character the app may draw: printable ASCII, and all others in its texts."""
    chars = {chr(c) for c in range(0x20, 0x7f)}
    chars.update("\u2212\u2022\u2013\u2014\u2019\u201c\u201d\u00b7\u00d7")
    for folder in TEXT_FOLDERS:
        for base, _, names in os.walk(os.path.join(source, folder)):
            for name in names:
                if not name.endswith(TEXT_SUFFIXES):
                    continue
                with open(os.path.join(base, name), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                # Escaped UTF-8 in C++ literals ("\xe2\x88\x92") counts too.
                for m in re.finditer(r'(?:\\x[0-9a-fA-F]{2})+', text):
                    raw = bytes(int(h, 16) for h in re.findall(r'\\x([0-9a-fA-F]{2})', m.group()))
                    chars.update(raw.decode("utf-8", errors="ignore"))
                chars.update(c for c in text if ord(c) >= 0xa0)
    chars.discard("\ufffd")
    return "".join(sorted(chars))


def subset_font(ttf, out, text):
    options = subset.Options()
    options.flavor = "woff2"
    options.hinting = False
    options.desubroutinize = True
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6]
    options.layout_features = ["kern", "liga", "clig", "calt", "ccmp", "locl", "mark", "mkmk"]
    font = subset.load_font(ttf, options)
    sub = subset.Subsetter(options)
    sub.populate(text=text)
    sub.subset(font)
    subset.save_font(font, out, options)


def metrics(ttf):
    font = TTFont(ttf)
    hhea = font["hhea"]
    return {"unitsPerEm": font["head"].unitsPerEm, "ascender": hhea.ascent,
            "descender": hhea.descent, "lineGap": hhea.lineGap}


def labels(tool, path):
    """The label table of labels.tsv as the app's own parser reads it (platform/shared, the
    same rules as the window's), from the wasm tool `tool` run under node."""
    shown = subprocess.run(["node", "--no-experimental-fetch", tool, path], capture_output=True,
                           text=True, check=True)
    if shown.stderr:
        sys.stderr.write(shown.stderr)
    return json.loads(shown.stdout)


def first_frame(sim):
    """The app's first frame on an empty data folder, from the wasm simulator's draw list: its
    draws as the page paints them (["text", font, x, y, align, colour, text] with align 0 centre
    and 1 left, colour 0 black and 1 white; ["image", name, frame, x, y]). The page loads its
    images while the wasm is still on its way, and paints it before the app runs."""
    if not sim:
        return []
    with tempfile.TemporaryDirectory() as data:
        shown = subprocess.run(["node", "--no-experimental-fetch", sim, "--data-dir", data,
                                "--seed", "1"], input="frames 1\nshow\n", capture_output=True,
                               text=True, check=True).stdout
    draws = []
    for line in shown.splitlines():
        fields = line.split(" ", 6)
        if fields[0] == "image" and len(fields) == 5:
            draws.append(["image", fields[1], int(fields[2]), float(fields[3]), float(fields[4])])
        elif fields[0] == "text" and len(fields) == 7:
            # The simulator quotes a text as JSON would, but leaves tabs and other controls raw.
            text = json.loads(fields[6], strict=False)
            draws.append(["text", int(fields[1]), float(fields[2]), float(fields[3]),
                          1 if fields[4] == "left" else 0, 1 if fields[5] == "white" else 0, text])
        elif fields[0] not in ("end",) and not fields[0].startswith("@"):
            sys.exit("the simulator drew what the page cannot paint: " + line)
    return draws


def first_screen(draws):
    """The images of the first frame, as "name:frame"."""
    return ["%s:%s" % (d[1], d[2]) for d in draws if d[0] == "image"]


def image_file(images, name, frame):
    """The file of frame `frame` of image `name`, as the page finds it (web/page/assets.js imageFile)."""
    framed = "%s_f%d.svg" % (name, frame)
    if framed in images:
        return framed
    plain = name + ".svg"
    return plain if plain in images else None


# Files a browser fetches for installing the app (its launcher icons), never the running page:
# no part of the offline copy. icons/icon-192.png stays: notifications show it.
NOT_OFFLINE = {"icons/icon-512.png", "icons/icon-maskable-192.png", "icons/icon-maskable-512.png",
               "icons/apple-touch-icon.png"}
ASSETS_MODULE = "assets.js"  # the page's module that carries the asset table
LATE_WASM = "vantor.late.wasm"  # the wasm's later part (web/page/late.js)
MODULES_MARKER = "<!--VANTOR_MODULES-->"  # where index.html gets its preloads
SHEET_FILE = "first-screen.sheet.svg"  # not an image name: names have no dots
SVG_NS = "http://www.w3.org/2000/svg"
SHEET_GAP = 8  # units between two images of the sheet, so that no edge pixel takes a neighbour's


def first_screen_sheet(image_dir, images, keys, out_path):
    """Lays the first screen's images out in one SVG document, one below the other, each in a
    nested <svg> with its own viewBox and its ids prefixed: the browser then parses and lays out
    one document where it would take one per image (for these small files that is most of an
    image's cost). Returns where each image lies in it, {"name:frame": [x, y, width, height]};
    an image whose file has no plain width and height stays out of the sheet."""
    parts = {}
    nested = []
    y = 0
    width = 0
    for key in keys:
        name, frame = key.rsplit(":", 1)
        file = image_file(images, name, int(frame))
        if file is None or key in parts:
            continue
        root = ET.parse(os.path.join(image_dir, file)).getroot()
        try:
            w, h = int(root.get("width")), int(root.get("height"))
        except (TypeError, ValueError):
            continue
        prefix = "s%d-" % len(parts)
        for el in root.iter():
            for attr, value in list(el.attrib.items()):
                if attr == "id":
                    el.set(attr, prefix + value)
                elif "url(#" in value:
                    el.set(attr, value.replace("url(#", "url(#" + prefix))
        root.set("x", "0")
        root.set("y", str(y))
        nested.append(ET.tostring(root, encoding="unicode"))
        parts[key] = [0, y, w, h]
        y += h + SHEET_GAP
        width = max(width, w)
    if not parts:
        return None
    height = y - SHEET_GAP
    with open(out_path, "w", encoding="utf-8") as f:
        f.write('<svg xmlns="%s" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>\n'
                % (SVG_NS, width, height, width, height, "".join(nested)))
    return parts


def integrity(path):
    """The file's SHA-256 in the form of a fetch's `integrity`."""
    with open(path, "rb") as f:
        return "sha256-" + base64.b64encode(hashlib.sha256(f.read()).digest()).decode()


COMPRESSED = (".html", ".js", ".css", ".svg", ".webmanifest", ".json", ".wasm")


def compress_copies(out, files):
    """Writes FILE.br (brotli, best) and FILE.gz (gzip -9) beside each file that compresses (not
    the PNG icons and WOFF2 fonts, compressed already), for a host to send with Content-Encoding;
    a copy no smaller than its file is left out."""
    for rel in files:
        if not rel.endswith(COMPRESSED):
            continue
        path = os.path.join(out, rel)
        with open(path, "rb") as f:
            body = f.read()
        for suffix, packed in ((".br", brotli.compress(body, quality=11)),
                               (".gz", gzip.compress(body, compresslevel=9, mtime=0))):
            if len(packed) < len(body):
                with open(path + suffix, "wb") as f:
                    f.write(packed)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--wasm-dir", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--sim", help="vantor-sim.js of the same build (for the first screen)")
    parser.add_argument("--labels-tool", required=True,
                        help="vantor-labels.js of the same build (the label table)")
    parser.add_argument("--late-sources", required=True,
                        help="the C++ files of the wasm's later part, separated by ';'")
    args = parser.parse_args()
    ET.register_namespace("", SVG_NS)
    src, out = args.source, args.out
    web = os.path.join(src, "web")
    if os.path.isdir(out):
        shutil.rmtree(out)
    for sub_dir in ("images", "fonts", "icons", "page"):
        os.makedirs(os.path.join(out, sub_dir))

    shutil.copy(os.path.join(web, "manifest.webmanifest"), os.path.join(out, "manifest.webmanifest"))
    # The page's modules in one file (page/main.js, minified), the asset module beside it: on a
    # first visit each file is one more request, and a browser takes six at a time from a host.
    esbuild = shutil.which("esbuild")
    if not esbuild:
        sys.exit("esbuild is missing (Debian's esbuild package)")
    # The style sheet minified (the first frame waits for it: it names the page's own fonts).
    subprocess.run([esbuild, os.path.join(web, "style.css"), "--minify", "--log-level=warning",
                    "--outfile=" + os.path.join(out, "style.css")], check=True)
    # The parts it imports once the first frame is drawn (web/page/later.js) come as a module of
    # their own, and what both use as a third one, which the page asks for with its first
    # requests (a module preload: else it would be asked for only once main.js is in).
    meta_path = os.path.join(tempfile.mkdtemp(), "meta.json")
    subprocess.run([esbuild, os.path.join(web, "page", "main.js"), "--bundle", "--format=esm",
                    "--splitting", "--minify", "--target=es2020", "--log-level=warning",
                    "--external:./" + ASSETS_MODULE, "--metafile=" + meta_path,
                    "--outdir=" + os.path.join(out, "page")], check=True)
    with open(meta_path, encoding="utf-8") as f:
        outputs = json.load(f)["outputs"]
    main_out = next(o for name, o in outputs.items() if name.endswith("/page/main.js"))
    first_chunks = [os.path.basename(i["path"]) for i in main_out["imports"]
                    if i["kind"] == "import-statement" and not i.get("external")]
    # The wasm in two parts: what the app's first frame and its screens need, and the later part
    # (the data dialog's, the progress view's and the sync's work), which the page loads after the
    # first frame (web/split_wasm.py).
    split_wasm.split(os.path.join(args.wasm_dir, "vantor.wasm"),
                     os.path.join(args.wasm_dir, "vantor.wasm.lto.o"),
                     [p for p in args.late_sources.split(";") if p],
                     os.path.join(out, "vantor.wasm"), os.path.join(out, LATE_WASM))
    # emscripten's loader, minified (it comes with its local names in full): a classic script
    # whose top-level names stay as they are, since the page and the wasm's imports use them.
    subprocess.run([esbuild, os.path.join(args.wasm_dir, "vantor.js"), "--minify",
                    "--target=es2020", "--log-level=warning",
                    "--outfile=" + os.path.join(out, "vantor.js")], check=True)

    image_dir = os.path.join(src, "assets", "images")
    images = sorted(n for n in os.listdir(image_dir) if n.endswith(".svg"))
    # An image that is byte for byte another's (the level buttons' faces, the choices' frames) is
    # not copied: the table's "sameAs" names the file that holds it, so a visit fetches it once.
    same_as = {}
    holder = {}
    for name in images:
        with open(os.path.join(image_dir, name), "rb") as f:
            body = f.read()
        first = holder.setdefault(body, name)
        if first == name:
            shutil.copy(os.path.join(image_dir, name), os.path.join(out, "images", name))
        else:
            same_as[name] = first
    icon = os.path.join(image_dir, "icon.svg")
    shutil.copy(icon, os.path.join(out, "icons", "icon.svg"))
    maskable = os.path.join(src, "assets", "icons", "icon-maskable.svg")
    for svg, name, size in ((icon, "icon-192.png", 192), (icon, "icon-512.png", 512),
                            (maskable, "icon-maskable-192.png", 192),
                            (maskable, "icon-maskable-512.png", 512),
                            (maskable, "apple-touch-icon.png", 180)):
        png = os.path.join(out, "icons", name)
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", png, svg],
                       check=True)
        # In a palette of its own colours (a browser fetches icon-192.png on every first visit:
        # 14.8 KB as drawn, 6 KB so); pngquant leaves the file as drawn where it cannot keep
        # the picture's quality.
        quant = shutil.which("pngquant")
        if not quant:
            sys.exit("pngquant is missing (Debian's pngquant package)")
        done = subprocess.run([quant, "--quality=85-100", "--speed=1", "--strip", "--force",
                               "--skip-if-larger", "--output", png, png])
        if done.returncode not in (0, 98, 99):  # 98, 99: larger, or below the quality: kept
            sys.exit("pngquant failed on " + name)

    text = app_characters(src)
    for woff2, ttf in FACES.items():
        subset_font(os.path.join(FONT_DIR, ttf), os.path.join(out, "fonts", woff2), text)

    draws = first_frame(args.sim)
    first = first_screen(draws)
    table = {"images": images,
             "sameAs": same_as,
             "labels": labels(args.labels_tool, os.path.join(src, "assets", "labels.tsv")),
             "metrics": metrics(os.path.join(FONT_DIR, "DejaVuSans.ttf")),
             "first": first,
             "firstFrame": draws,
             # The page fetches the later part with this integrity: a part of another build
             # (the host updated in between) is refused, never run against this one.
             "late": {"file": LATE_WASM, "integrity": integrity(os.path.join(out, LATE_WASM))}}
    sheet = first_screen_sheet(image_dir, images, first,
                               os.path.join(out, "images", SHEET_FILE))
    if sheet:
        table["sheet"] = {"file": SHEET_FILE, "parts": sheet}
    # The page: the asset module and the sheet asked for with the other first requests.
    with open(os.path.join(web, "index.html"), encoding="utf-8") as f:
        html = f.read()
    if MODULES_MARKER not in html:
        sys.exit("index.html has no module marker")
    preload = ['<link rel="modulepreload" href="page/%s">' % name
               for name in [ASSETS_MODULE] + first_chunks]
    if sheet:
        preload.append('<link rel="preload" href="images/%s" as="image">' % SHEET_FILE)
    html = html.replace(MODULES_MARKER, "\n".join(preload))
    # The page's one inline script (it starts the wasm before any file arrives), allowed by its
    # hash in the page's Content-Security-Policy.
    early = re.search(r'<script id="vantor-early">(.*?)</script>', html, re.S)
    if not early or "script-src 'self'" not in html:
        sys.exit("index.html has no early script or no script-src")
    sha = base64.b64encode(hashlib.sha256(early.group(1).encode()).digest()).decode()
    html = html.replace("script-src 'self'", "script-src 'self' 'sha256-%s'" % sha, 1)
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
        f.write(html)
    assets_rel = "page/" + ASSETS_MODULE
    with open(os.path.join(web, assets_rel), encoding="utf-8") as f:
        page = f.read()
    marker = "/*VANTOR_ASSETS*/ null"
    if marker not in page:
        sys.exit(assets_rel + " has no asset marker")

    # The hash of everything but the asset module (which carries it), the worker and the
    # screenshots (the install dialog's pictures, which are no part of the app).
    files = []
    for base, _, names in os.walk(out):
        for name in names:
            files.append(os.path.relpath(os.path.join(base, name), out))
    shots_dir = os.path.join(src, "assets", "screenshots")
    os.makedirs(os.path.join(out, "screenshots"))
    for name in sorted(n for n in os.listdir(shots_dir) if n.endswith(".png")):
        shutil.copy(os.path.join(shots_dir, name), os.path.join(out, "screenshots", name))
    files.append(assets_rel)
    digest = hashlib.sha256()
    for rel in sorted(files):
        if rel == assets_rel:
            digest.update(json.dumps(table, sort_keys=True).encode())
            digest.update(page.encode())
            continue
        digest.update(rel.encode())
        with open(os.path.join(out, rel), "rb") as f:
            digest.update(f.read())
    version = digest.hexdigest()[:16]
    table["hash"] = version
    with open(os.path.join(out, assets_rel), "w", encoding="utf-8") as f:
        f.write(page.replace(marker, json.dumps(table, sort_keys=True)))

    # Every file with its SHA-256 in the form of a fetch's `integrity`: the worker installs a
    # build only when each file it got is this build's.
    listed = {}
    for rel in ["index.html"] + sorted(f for f in files if f != "index.html"):
        if rel in NOT_OFFLINE:
            continue
        listed["./" if rel == "index.html" else rel] = integrity(os.path.join(out, rel))
    with open(os.path.join(web, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    if "/*VANTOR_FILES*/ {}" not in worker:
        sys.exit("sw.js has no file marker")
    worker = worker.replace("/*VANTOR_VERSION*/", version)
    worker = worker.replace("/*VANTOR_FILES*/ {}", json.dumps(listed, separators=(",", ":")))
    # The worker is a classic script: the page's reminder module (web/page/reminders.js) goes in
    # front of its code, as the one global VantorReminders.
    reminders = subprocess.run([esbuild, os.path.join(web, "page", "reminders.js"), "--bundle",
                                "--format=iife", "--global-name=VantorReminders", "--minify",
                                "--target=es2020", "--log-level=warning"],
                               check=True, stdout=subprocess.PIPE).stdout.decode("utf-8")
    strict = "'use strict';\n"
    if strict not in worker:
        sys.exit("sw.js has no 'use strict'")
    worker = worker.replace(strict, strict + reminders, 1)
    # Its own code as written, but for the lines that are comments (the worker reads its
    # `const VERSION = '...'` line from the host's sw.js as it stands, so no minifier runs on it).
    worker = re.sub(r"(?m)^[ \t]*//.*\n", "", worker)
    with open(os.path.join(out, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)
    compress_copies(out, ["sw.js"] + list(files))
    print("web app in %s (build %s, %d files)" % (out, version, len(listed)))


if __name__ == "__main__":
    main()

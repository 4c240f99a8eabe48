"""Checks the images against the layout table and the loader's limits."""
import re, os, xml.etree.ElementTree as ET
IMG="/work/main/assets/images"
layout=open("/work/briefs/layout.md").read()
expected={}
for line in layout.splitlines():
    m=re.match(r"\| ([a-z_0-9 ,./\-]+?) \| (\d+) x (\d+) \| (\d) \|", line)
    if not m: continue
    names, w, h, frames = m.group(1), int(m.group(2)), int(m.group(3)), int(m.group(4))
    out=[]
    for part in names.split(","):
        part=part.strip()
        if "/" in part:  # progress_bar_1 / _2 / _3
            base=part.split("/")[0].strip(); stem=base.rsplit("_",1)[0]
            out += [base] + [stem+x.strip() for x in part.split("/")[1:]]
        elif ".." in part:
            a,b=[x.strip() for x in part.split("..")]
            stem=a.rsplit("_",1)[0]; lo=int(a.rsplit("_",1)[1]); hi=int(b.lstrip("_").split("_")[-1])
            out += [f"{stem}_{i}" for i in range(lo,hi+1)]
        else:
            out.append(part)
    for n in out:
        for fr in (range(frames) if frames>1 else [None]):
            expected[n if fr is None else f"{n}_f{fr}"]=(w,h)
ok=set("svg defs linearGradient radialGradient stop rect circle ellipse line polyline polygon path g".split())
files={f[:-4] for f in os.listdir(IMG) if f.endswith(".svg")}
print("expected", len(expected), "files", len(files))
print("missing", sorted(set(expected)-files)); print("extra", sorted(files-set(expected)))
bad=0
for n in sorted(files):
    t=open(f"{IMG}/{n}.svg").read()
    root=ET.fromstring(t)
    tags={el.tag.split("}")[1] for el in root.iter()}
    w,h=int(root.get("width")),int(root.get("height"))
    vb=root.get("viewBox")
    probs=[]
    if tags-ok: probs.append(f"tags {tags-ok}")
    if (w,h)!=expected.get(n): probs.append(f"size {w}x{h} vs {expected.get(n)}")
    if vb!=f"0 0 {w} {h}": probs.append("viewBox "+vb)
    if re.search(r"style=|href|filter|mask|clip|<text|url\((?!#)", t): probs.append("forbidden attr")
    for el in root.iter():
        if el.tag.endswith("Gradient"):
            for k in ("x1","y1","x2","y2","cx","cy","r"):
                v=el.get(k)
                if v is not None and not v.endswith("%"): probs.append(f"gradient {k}={v}")
    if len(t)>10000: probs.append(f"big {len(t)}")
    if probs: bad+=1; print(n, probs)
print("bad", bad, "total bytes", sum(os.path.getsize(f"{IMG}/{n}.svg") for n in files), "max", max(os.path.getsize(f"{IMG}/{n}.svg") for n in files))

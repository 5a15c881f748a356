#!/usr/bin/env python3
"""Builds content/server/story.json and select_action.json from the compact scene sources in
content/story/ (one file per stage). Usage: tools/story_build.py [OUTPUT_DIR]"""
import glob, json, os, re, sys

HERO = "@first_name"
OPT = re.compile(r"^\{([^}]*)\}\s*")

def parse_opts(s):
    d = {}
    for part in s.split():
        k, _, v = part.partition("=")
        d[k] = v
    return d

def split_line(line):
    opts = {}
    m = OPT.match(line)
    if m:
        opts = parse_opts(m.group(1)); line = line[m.end():]
    spk, sep, text = line.partition(":")
    if not sep:
        raise ValueError("no colon: " + line)
    spk = spk.strip(); text = text.strip()
    if spk == "M": spk = HERO
    return opts, spk, text.replace("\\n", "\n")

def apply_sticky(state, opts):
    for k in ("bg", "bgm"):
        if k in opts: state[k] = opts[k]
    if "p" in opts:
        ps = [x for x in opts["p"].split(",") if x]
        state["p1"] = ps[0] if ps else ""
        state["p2"] = ps[1] if len(ps) > 1 else ""

rows, selects = [], []
def build(files):
    state = None
    pending_fx = 0
    branch = None  # (entry list, current option)
    for fn in files:
        for n, raw in enumerate(open(fn, encoding="utf-8"), 1):
            line = raw.strip()
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            try:
                if line.startswith("=="):
                    f = line[2:].split()
                    st, ss = int(f[0]), int(f[1])
                    o = parse_opts(" ".join(f[2:]))
                    state = {"stage": st, "ss": ss, "bg": "", "bgm": "", "p1": "", "p2": ""}
                    apply_sticky(state, o)
                    pending_fx = int(o.get("fx", "0"))
                    continue
                if line.startswith(">"):
                    g, _, act = line[1:].strip().partition(" ")
                    branch["opts"].append({"action": act.strip(), "additional_data":
                        {"name": [], "story": [], "image": [], "response": int(g)}})
                    branch["p"] = (branch["cp1"], branch["cp2"])
                    continue
                if line.startswith("<"):
                    selects.append({"id": len(selects) + 1, "select": branch["opts"]})
                    branch = None
                    continue
                if branch is not None:
                    opts, spk, text = split_line(line)
                    if "p" in opts:
                        ps = [x for x in opts["p"].split(",") if x]
                        branch["p"] = (ps[0] if ps else "", ps[1] if len(ps) > 1 else "")
                    ad = branch["opts"][-1]["additional_data"]
                    ad["name"].append(spk); ad["story"].append(text)
                    ad["image"].append({"bg": branch["bg"], "person1": branch["p"][0],
                        "person2": branch["p"][1], "popup": opts.get("pop", ""), "effect": 0,
                        "sound": "", "bgm": branch["bgm"]})
                    continue
                choice = line.startswith("?")
                if choice: line = line[1:].strip()
                opts, spk, text = split_line(line)
                apply_sticky(state, opts)
                fx = -1 if choice else int(opts.get("fx", pending_fx))
                pending_fx = 0
                rows.append([len(rows) + 1, state["stage"], state["ss"], spk, text, state["bg"],
                    state["p1"], state["p2"], opts.get("pop", ""), fx, "", state["bgm"]])
                if choice:
                    branch = {"opts": [], "bg": state["bg"], "bgm": state["bgm"],
                              "cp1": state["p1"], "cp2": state["p2"]}
            except Exception as e:
                sys.exit(f"{fn}:{n}: {e}")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "content", "server")
build(sorted(glob.glob(os.path.join(ROOT, "content", "story", "s*.txt"))))
def dump(path, items):
    with open(path, "w", encoding="utf-8") as f:
        f.write("[\n" + ",\n".join("  " + json.dumps(r, ensure_ascii=False) for r in items) + "\n]\n")
dump(os.path.join(OUT, "story.json"), rows)
dump(os.path.join(OUT, "select_action.json"), selects)
print(len(rows), "rows,", len(selects), "choices")

import json, collections, re
HALF = re.compile(r"[!?()]")  # the texts use full-width ！？（）
rows = json.load(open("content/server/story.json"))
sel = json.load(open("content/server/select_action.json"))
json.load(open("content/Json/story_data.json"))
BG = {str(i) for i in range(1, 16)}; PE = {""} | {str(i) for i in range(1, 11)}
BGM = {str(i) for i in range(1, 7)}; POP = {"", "letter", "phone", "ticket", "gift", "photo"}
err = []
by = collections.OrderedDict(); prev = 0; prevkey = (-1, 0)
for r in rows:
    if len(r) != 12: err.append(("len", r)); continue
    rid, st, ss, spk, text, bg, p1, p2, pop, fx, snd, bgm = r
    if not (isinstance(rid, int) and rid > prev): err.append(("row_id", r))
    prev = rid
    if not (isinstance(st, int) and 0 <= st <= 15 and isinstance(ss, int) and 1 <= ss <= 10): err.append(("st/ss", r))
    if (st, ss) < prevkey: err.append(("order", r))
    prevkey = (st, ss)
    if bg not in BG or p1 not in PE or p2 not in PE or bgm not in BGM or pop not in POP or snd != "" or fx not in (0, 1, -1):
        err.append(("values", r))
    if any(len(x) > 60 for x in text.split("\n")): err.append(("long", rid, len(text), text))
    if HALF.search(text) or HALF.search(spk): err.append(("half-width punctuation", rid, text))
    if st >= 1 and st <= 13 and bgm == "6": err.append(("bgm6", r))
    by.setdefault((st, ss), []).append(r)
stages = sorted({k[0] for k in by})
for s in stages:
    want = [1, 2] if s == 0 else list(range(1, 11))
    got = sorted(k[1] for k in by if k[0] == s)
    if got != want: err.append(("ss ids", s, got))
cps = []
for k, rs in by.items():
    if k[0] != 0 and len(rs) < 6: err.append(("short", k, len(rs)))
    if rs[0][9] == -1: err.append(("first cp", k))
    cps += [r for r in rs if r[9] == -1]
if len(cps) != len(sel): err.append(("count", len(cps), len(sel)))
for i, e in enumerate(sel, 1):
    if e["id"] != i: err.append(("id", e["id"], i))
    o = e["select"]
    if len(o) != 3 or sorted(x["additional_data"]["response"] for x in o) != [1, 2, 3]: err.append(("grades", i))
    for x in o:
        a = x["additional_data"]
        if len(x["action"]) > 14: err.append(("action long", i, x["action"]))
        if HALF.search(x["action"]) or any(HALF.search(t) for t in a["story"]): err.append(("half-width punctuation", i))
        if not (len(a["name"]) == len(a["story"]) == len(a["image"]) and 2 <= len(a["name"]) <= 4): err.append(("parallel", i, x["action"], len(a["name"])))
        if i <= len(cps):
            for im in a["image"]:
                if im["bg"] != cps[i-1][5] or im["bgm"] != cps[i-1][11] or im["effect"] != 0: err.append(("branch image", i))
                if im["person1"] not in PE or im["person2"] not in PE or im["popup"] not in POP: err.append(("branch values", i))
        for t in a["story"]:
            if len(t) > 60: err.append(("long branch", i, t))
grades = collections.Counter(tuple(x["additional_data"]["response"] for x in e["select"]) for e in sel)
prolog = len(by.get((0, 1), [])) + len(by.get((0, 2), []))
print("rows", len(rows), "short stories", len(by), "stages", stages, "prologue lines", prolog)
print("choice points", len(cps), "entries", len(sel), "grade orders", dict(grades))
print("min lines per ss", min(len(v) for k, v in by.items() if k[0]), "max", max(len(v) for v in by.values()))
print("branch lengths", collections.Counter(len(x["additional_data"]["name"]) for e in sel for x in e["select"]))
print("per stage choices", collections.Counter(r[1] for r in cps))
print("errors:", len(err)); [print(" ", e) for e in err]

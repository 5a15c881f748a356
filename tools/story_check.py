#!/usr/bin/env python3
"""Checks content/server/story.json and select_action.json (run tools/story_build.py first).
Run from the repository root. Errors are listed per stage so each writer can see their own;
stock-phrase counts and spelling are reported as warnings."""
import json, collections, re

HALF = re.compile(r"[!?()]")  # the texts use full-width ！？（）
# 「！」 or 「？」 followed by more of the sentence needs an ideographic space
NO_SPACE = re.compile(r"[！？](?=[^　！？」』）\n])")
rows = json.load(open("content/server/story.json"))
sel = json.load(open("content/server/select_action.json"))
json.load(open("content/Json/story_data.json"))
BG = {str(i) for i in range(1, 18)}; PE = {""} | {str(i) for i in range(1, 12)}
BGM = {str(i) for i in range(1, 7)}; POP = {"", "letter", "phone", "ticket", "gift", "photo"}
HERO = "湊"
MIN_WIN, MAX_WIN, PROLOGUE_MIN = 30, 60, 60
GRADED_BEFORE_14 = (18, 24)
# graded choices per stage (23 before stage 14: all best answers give 115 intimacy)
CHOICES = {0: 1, 1: 2, 2: 2, 3: 2, 4: 1, 5: 2, 6: 1, 7: 2, 8: 2, 9: 1, 10: 2, 11: 2, 12: 1, 13: 2,
           14: 3, 15: 3}
# (phrase, at most per stage); 湊's leading 「……」 is checked as a share of his lines
STOCK = [("少しだけ", 2), ("そっと", 2), ("写真部の名にかけて", None), ("のつもり", 0)]
CATCHPHRASE_TOTAL = ("写真部の名にかけて", 3)
ELLIPSIS_SHARE = 0.25
SPELLING = [("二人", "ふたり"), ("いっしょ", "一緒"), ("はじま", "始ま"), ("一人", "ひとり")]

err = collections.defaultdict(list)   # stage (or "all") -> errors
warn = collections.defaultdict(list)
def E(stage, *e): err[stage].append(e)
def W(stage, *w): warn[stage].append(w)

by = collections.OrderedDict(); prev = 0; prevkey = (-1, 0)
for r in rows:
    if len(r) != 12: E("all", "len", r); continue
    rid, st, ss, spk, text, bg, p1, p2, pop, fx, snd, bgm = r
    if not (isinstance(rid, int) and rid > prev): E(st, "row_id", r)
    prev = rid
    if not (isinstance(st, int) and 0 <= st <= 15 and isinstance(ss, int) and 1 <= ss <= 10): E(st, "st/ss", r)
    if (st, ss) < prevkey: E(st, "order", r)
    prevkey = (st, ss)
    if bg not in BG or p1 not in PE or p2 not in PE or bgm not in BGM or pop not in POP or snd != "" or fx not in (0, 1, -1):
        E(st, "values", r)
    if any(len(x) > 60 for x in text.split("\n")): E(st, "long", rid, len(text), text)
    if HALF.search(text) or HALF.search(spk): E(st, "half-width punctuation", rid, text)
    if NO_SPACE.search(text): W(st, "no space after ！/？", rid, text)
    if st >= 1 and st <= 13 and bgm == "6": E(st, "bgm6", r)
    by.setdefault((st, ss), []).append(r)
stages = sorted({k[0] for k in by})
for s in stages:
    want = [1, 2] if s == 0 else list(range(1, 11))
    got = sorted(k[1] for k in by if k[0] == s)
    if got != want: E(s, "ss ids", got)

# windows per short story
cps = []
for k, rs in by.items():
    n = len(rs)
    if not MIN_WIN <= n <= MAX_WIN: E(k[0], "windows", k, n)
    if rs[0][9] == -1: E(k[0], "first cp", k)
    cps += [r for r in rs if r[9] == -1]
prolog = len(by.get((0, 1), [])) + len(by.get((0, 2), []))
if 0 in stages and prolog < PROLOGUE_MIN: E(0, "prologue windows", prolog)

if len(cps) != len(sel): E("all", "count", len(cps), len(sel))
graded = sum(1 for r in cps if r[1] < 14)
if not GRADED_BEFORE_14[0] <= graded <= GRADED_BEFORE_14[1]: E("all", "graded choices before stage 14", graded)

# branch lines, gathered per stage for the phrase counts
branch_lines = collections.defaultdict(list)   # stage -> [(speaker, text)]
for i, e in enumerate(sel, 1):
    st = cps[i - 1][1] if i <= len(cps) else "all"
    if e["id"] != i: E(st, "id", e["id"], i)
    o = e["select"]
    if len(o) != 3 or sorted(x["additional_data"]["response"] for x in o) != [1, 2, 3]: E(st, "grades", i)
    if not any(x["additional_data"]["response"] == 1 and x["additional_data"]["story"] for x in o):
        E(st, "no grade-1 branch", i)
    acts = [x["action"] for x in o]
    if len(set(acts)) != len(acts): E(st, "repeated option", i, acts)
    hero_speaks = i <= len(cps) and cps[i - 1][3] == HERO
    for x in o:
        a = x["additional_data"]
        if HERO in a["name"]: hero_speaks = True
        if len(x["action"]) > 14: E(st, "action long", i, x["action"])
        if HALF.search(x["action"]) or any(HALF.search(t) for t in a["story"]): E(st, "half-width punctuation", i)
        if not (len(a["name"]) == len(a["story"]) == len(a["image"]) and 2 <= len(a["name"]) <= 4): E(st, "parallel", i, x["action"], len(a["name"]))
        if i <= len(cps):
            for im in a["image"]:
                if im["bg"] != cps[i-1][5] or im["bgm"] != cps[i-1][11] or im["effect"] != 0: E(st, "branch image", i)
                if im["person1"] not in PE or im["person2"] not in PE or im["popup"] not in POP: E(st, "branch values", i)
        for t in a["story"]:
            if len(t) > 60: E(st, "long branch", i, t)
            if NO_SPACE.search(t): W(st, "no space after ！/？ (branch)", i, t)
        branch_lines[st] += list(zip(a["name"], a["story"]))
    if not hero_speaks: E(st, "湊 silent at choice", i)

# stock phrases and spelling, per stage (main text and branches)
phrases = {}
catch_total = 0
for s in stages:
    lines = [(r[3], r[4]) for k, rs in by.items() if k[0] == s for r in rs] + branch_lines.get(s, [])
    hero = [t for spk, t in lines if spk == HERO]
    share = sum(t.startswith("……") for t in hero) / len(hero) if hero else 0.0
    counts = {p: sum(t.count(p) for _, t in lines) for p, _ in STOCK}
    phrases[s] = (share, counts)
    if share > ELLIPSIS_SHARE: W(s, "湊's lines starting with ……", f"{share:.0%}")
    for p, most in STOCK:
        if most is not None and counts[p] > most: W(s, "stock phrase", p, counts[p])
    catch_total += counts[CATCHPHRASE_TOTAL[0]]
    for bad, good in SPELLING:
        n = sum(t.count(bad) for _, t in lines)
        if n: W(s, "spelling", f"{bad} → {good}", n)
if catch_total > CATCHPHRASE_TOTAL[1]: W("all", "stock phrase", CATCHPHRASE_TOTAL[0], catch_total)

grades = collections.Counter(tuple(x["additional_data"]["response"] for x in e["select"]) for e in sel)
print("rows", len(rows), "short stories", len(by), "stages", stages, "prologue windows", prolog)
print("choice points", len(cps), "entries", len(sel), "graded before 14", graded, "grade orders", dict(grades))
print("branch lengths", collections.Counter(len(x["additional_data"]["name"]) for e in sel for x in e["select"]))
per_stage_cp = collections.Counter(r[1] for r in cps)
for s in stages:
    if per_stage_cp.get(s, 0) != CHOICES.get(s, 0): E(s, "choices", per_stage_cp.get(s, 0), "want", CHOICES.get(s, 0))
for s in stages:
    wins = [len(by[k]) for k in by if k[0] == s]
    share, counts = phrases[s]
    stock = " ".join(f"{p}={n}" for p, n in counts.items())
    print(f"stage {s:2}: windows {wins} choices {per_stage_cp.get(s, 0)} 湊……{share:.0%} {stock}"
          f" | errors {len(err.get(s, []))} warnings {len(warn.get(s, []))}")
total = sum(len(v) for v in err.values())
print("errors:", total)
for s in ["all"] + stages:
    for e in err.get(s, []): print(f"  [{s}]", *e)
print("warnings:", sum(len(v) for v in warn.values()))
for s in ["all"] + stages:
    for w in warn.get(s, []): print(f"  [{s}]", *w)

#!/usr/bin/env python3
# The lower bound (search_lower) against a direct computation of the same counts, on random
# posting files: lists in order and out of order, with and without a skip file (blocks of 4
# postings), one term, ranges of 2 to 40 terms, adjacency pairs, AND/OR/NOT and sets without
# an operator, up to 100,000 records so that a query has many ranges.
#
# usage: bench/search_lower_check.py SEARCH_LOWER [CASES] [FIRST_SEED]   (defaults 100, 0)
import os, random, shutil, struct, subprocess, sys, tempfile

exe = sys.argv[1]
seeds = int(sys.argv[2]) if len(sys.argv) > 2 else 100
first = int(sys.argv[3]) if len(sys.argv) > 3 else 0
D = tempfile.mkdtemp(prefix="search_lower_check.")

def term(nrec_max, recs, occ, sort, rng):
    chosen = sorted(rng.sample(recs, min(len(recs), rng.randint(1, nrec_max))))
    e = []
    for a in chosen:
        for p in sorted(rng.sample(range(200), rng.randint(1, occ))):
            e.append((a, p, 100))
    if not sort:
        i = rng.randrange(len(e)); j = rng.randrange(len(e)); e[i], e[j] = e[j], e[i]
    return e


def main():
  bad = 0; fb = 0
  for seed in range(first, first + seeds):
      rng = random.Random(seed)
      nrecs = rng.choice([50, 2000, 100000])
      recs = [i * 100 + 7 for i in range(nrecs)]
      blob = []; lists = []  # (offset, count, sorted)
      def add(e, s):
          off = len(blob) * 8; blob.extend(e); lists.append((off, len(e), s)); return len(lists) - 1
      sets = []
      nsets = rng.randint(1, 6)
      for k in range(nsets):
          logic = 0 if k == 0 else rng.choice([1, 2, 3, 1, 3, 0])
          kind = rng.choice("PPPRA")
          allsorted = rng.random() < 0.9
          big = rng.random() < 0.5
          mx = nrecs if big else max(1, nrecs // 50)
          if kind == "P":
              sets.append((logic, kind, [add(term(mx, recs, 4, allsorted or rng.random() < .5, rng), allsorted)], 0))
          elif kind == "R":
              nt = rng.choice([2, 5, 12, 40])
              sets.append((logic, kind, [add(term(max(1, mx // nt), recs, 3, allsorted or rng.random() < .7, rng), allsorted) for _ in range(nt)], 0))
          else:
              sets.append((logic, kind, [add(term(mx, recs, 6, allsorted, rng), allsorted), add(term(mx, recs, 6, allsorted, rng), allsorted)], rng.randint(0, 8)))
      # a rare AND at the end sometimes, beside a long list (probing)
      if rng.random() < 0.3:
          sets.append((1, "P", [add(term(3, recs, 2, True, rng), True)], 0))
      with open(D + "/T.PST", "wb") as f:
          for a, p, l in blob: f.write(struct.pack("<IHH", a, p, l))
      # skip file (block 4) naming the sorted lists of at least 16 postings
      block = 4; L = []; starts = []
      for off, n, s in lists:
          e = blob[off // 8: off // 8 + n]
          if n >= 16 and e == sorted(e) and rng.random() < 0.8 and all(off != o for o, _, _ in L):
              L.append((off, n, len(starts))); starts.extend(e[i][0] for i in range(0, n, block))
      L.sort()
      # first-start indexes must follow list order
      L2 = []; st2 = []
      for off, n, _ in L:
          e = blob[off // 8: off // 8 + n]; L2.append((off, n, len(st2))); st2.extend(e[i][0] for i in range(0, n, block))
      if os.path.exists(D + "/T.SKP"): os.remove(D + "/T.SKP")
      if L2 and rng.random() < 0.8:
          with open(D + "/T.SKP", "wb") as f:
              f.write(b"DKSKIP1\n" + struct.pack("<QIIII", len(blob) * 8, block, len(L2), len(st2), 0))
              for off, n, fs in L2: f.write(struct.pack("<QII", off, n, fs))
              for x in st2: f.write(struct.pack("<I", x))
      with open(D + "/T.low", "w") as f:
          for logic, kind, ls, dist in sets:
              if kind == "P": f.write(f"{logic} P {lists[ls[0]][0]} {lists[ls[0]][1]}\n")
              elif kind == "R": f.write(f"{logic} R {len(ls)} " + " ".join(f"{lists[i][0]} {lists[i][1]}" for i in ls) + "\n")
              else: f.write(f"{logic} A {lists[ls[0]][0]} {lists[ls[0]][1]} {lists[ls[1]][0]} {lists[ls[1]][1]} {dist}\n")
      def recset(kind, ls, dist):
          if kind != "A":
              return {blob[lists[i][0] // 8 + j][0] for i in ls for j in range(lists[i][1])}
          a = {}; b = {}
          for d, i in ((a, ls[0]), (b, ls[1])):
              for j in range(lists[i][1]):
                  r, p, _ = blob[lists[i][0] // 8 + j]; d.setdefault(r, []).append(p)
          return {r for r in a if r in b and any(abs(x - y) <= dist for x in a[r] for y in b[r])}
      res = None
      for logic, kind, ls, dist in sets:
          s = recset(kind, ls, dist)
          if res is None: res = s
          elif logic == 1: res &= s
          elif logic == 2: res |= s
          elif logic == 3: res -= s
      out = subprocess.run([exe, D + "/T.PST", D + "/T.low"], capture_output=True, text=True)
      got = out.stdout.strip(); fb += "out of order" in out.stderr
      if got != str(len(res)):
          bad += 1; print("seed", seed, "expected", len(res), "got", got, out.stderr.strip())
  shutil.rmtree(D)
  print("cases", seeds, "wrong", bad, "counted by sorting", fb)
  return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

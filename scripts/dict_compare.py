#!/usr/bin/env python3
"""Compares every entry of a dictd dictionary with the records that delvekit-search writes
as JSON for the database built from it (one JSON object a line).

An entry matches a record when its body (the lines after the headword line) is the
record's Text, and its headword line is made of the record's Headword, Pronunciation
(between slashes), Grammar (between < and >) and Labels, with nothing else but blanks
and punctuation. It matches in layout only when the bodies differ just in dictd markup:
blanks that indent a line, empty lines, the braces around cross-references.

usage: dict_compare.py DICT.index DICT.dict[.dz] RECORDS.json (exit status 1 when an entry
or a record is left without a match)"""
import collections
import gzip
import json
import sys
import unicodedata

B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'


def b64(s):
    n = 0
    for c in s:
        n = n * 64 + B64.index(c)
    return n


def read_entries(index, dictfile):
    data = gzip.open(dictfile).read() if dictfile.endswith('.dz') else open(dictfile, 'rb').read()
    entries = {}
    for line in open(index, encoding='utf-8'):
        p = line.rstrip('\n').split('\t')
        if len(p) < 3 or p[0].startswith(('00database', '00-database')):
            continue
        o, n = b64(p[1]), b64(p[2])
        entries[o] = unicodedata.normalize('NFC', data[o:o + n].decode('utf-8'))
    return list(entries.values())


def split(entry):
    lines = entry.rstrip('\n').split('\n')
    return lines[0], '\n'.join(lines[1:]).strip('\n')


def layout_free(body):
    return '\n'.join(l.strip() for l in body.replace('{', '').replace('}', '').split('\n') if l.strip())


def headword_line_matches(first, r):
    rest = first
    for key, pre, post in (('Headword', '', ''), ('Pronunciation', '/', '/'), ('Grammar', '<', '>'), ('Labels', '', '')):
        v = r.get(key)
        if not v:
            continue
        pieces = [v]
        if key == 'Labels':
            pieces = v.split('; ')
        elif key == 'Headword' and v.endswith(')') and ' (' in v:  # what follows the pronunciation
            pieces = [v[:v.index(' (')], v[v.index(' (') + 1:]]
        for piece in pieces:
            framed = next((f for f in (pre + piece + post, pre + ' ' + piece + post) if f in rest), None)
            if framed:
                rest = rest.replace(framed, ' ', 1)
            elif piece in rest:
                rest = rest.replace(piece, ' ', 1)
    return rest.strip(' ,;:()[]{}-') == ''


def match(entries, records, key):
    """Pairs records with entries whose bodies agree under key; returns what is left."""
    pool = collections.defaultdict(list)
    for first, body in entries:
        pool[key(body)].append((first, body))
    left_records = []
    for r in records:
        cands = pool.get(key(r.get('Text', '')), [])
        i = next((i for i, (f, _) in enumerate(cands) if headword_line_matches(f, r)), None)
        if i is None:
            left_records.append(r)
        else:
            cands.pop(i)
    return [e for c in pool.values() for e in c], left_records


def main():
    entries = [split(e) for e in read_entries(sys.argv[1], sys.argv[2])]
    records = [json.loads(l) for l in open(sys.argv[3], encoding='utf-8')]
    chars = sum(len(f) + len(b) for f, b in entries)
    outside = sum(1 for f, b in entries for c in f + b if ord(c) > 127)
    left_entries, left_records = match(entries, records, lambda b: b)
    exact = len(records) - len(left_records)
    left_entries, left_records = match(left_entries, left_records, layout_free)
    layout = len(records) - exact - len(left_records)
    print(f'{len(entries)} entries ({chars} characters, {outside} outside ASCII), {len(records)} records: '
          f'{exact} exactly, {layout} but for dictd layout, {len(left_records)} records and '
          f'{len(left_entries)} entries without a match')
    for r in left_records[:5]:
        print('  record:', json.dumps(r, ensure_ascii=False)[:300])
    for f, b in left_entries[:5]:
        print('  entry:', repr(f + '\n' + b)[:300])
    return 0 if not left_records and not left_entries else 1


if __name__ == '__main__':
    sys.exit(main())

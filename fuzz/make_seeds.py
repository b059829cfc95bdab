#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/.

Every seed is spelled out from the block layout: 8-byte block leads
(BD BD, WORD type, DWORD length) and 4-byte value leads (WORD tag, WORD length),
little-endian. Run it from any folder; it rewrites the seed files it owns.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def lead(block_type, data):
    return struct.pack("<HHI", 0xBDBD, block_type, len(data)) + data


def val(tag, data):
    return struct.pack("<HH", tag, len(data)) + data


def byte(v): return val(0xB202, bytes([v]))
def word(v): return val(0xB209, struct.pack("<H", v))
def uint(v): return val(0xB204, struct.pack("<I", v))
def uint16(v): return val(0xB204, struct.pack("<H", v))
def int32(v): return val(0xB205, struct.pack("<i", v))
def dword(v): return val(0xB206, struct.pack("<I", v))
def long32(v): return val(0xB207, struct.pack("<i", v))
def char8(c): return val(0xB20D, c.encode("utf-8"))
def string(s): return val(0xB20E, s.encode("utf-8")) if s else val(0xB208, b"")


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def block_fields_seeds():
    every_tag = (byte(0x7F) + char8("é") + word(0x1234) + uint(7) + uint16(9) + int32(-5)
                 + dword(0xDEADBEEF) + long32(-1) + string("") + string("Zürich")
                 + val(0xB203, b"\xe9") + val(0xB208, b"abc") + val(0xB20A, b"\x01\x02\x03")
                 + val(0xB20F, bytes(16)) + val(0xB20B, b"") + val(0xB20C, b"") + val(0xB201, b"xy"))
    write("fuzz_block_fields", "every_tag", lead(0xB107, every_tag))
    write("fuzz_block_fields", "bare_fields", uint(3) + string("abc") + dword(1))
    write("fuzz_block_fields", "short_value", lead(0xB107, struct.pack("<HH", 0xB206, 4) + b"\x01\x02"))


def expr(text, tokens, names, strings, nums, elems=None):
    out = string(text) + uint(len(tokens)) + b"".join(dword(t) for t in tokens)
    out += uint(len(names)) + b"".join(string(s) for s in names)
    out += uint(len(strings)) + b"".join(string(s) for s in strings)
    out += uint(len(nums)) + b"".join(dword(n) for n in nums)
    if elems is not None:
        out += uint(len(elems)) + b"".join(dword(e) for e in elems)
    return out


def expr_seeds():
    # AGE >= 18.5 & NAME ^= ""
    tokens = [0x40002001, 0x10002090, 0x02000000, 0x01410000, 0x10802030, 0x02000001, 0x01800000, 0x80000000]
    write("fuzz_expr", "sample", expr('AGE >= 18.5 & NAME ^= ""', tokens, ["AGE", "NAME"], [""], [185], [7, 12]))
    write("fuzz_expr", "no_elem_nums", expr('AGE >= 18.5 & NAME ^= ""', tokens, ["AGE", "NAME"], [""], [185])
          + int32(42))
    # top(Q1A) > 2: a function call on a table-category variable
    write("fuzz_expr", "table_cat",
          expr("top(Q1A) > 2", [0x100020A0, 0x04010002, 0x02200000, 0x01000002, 0x80000000], ["Q1A"], [], [], [4]))
    write("fuzz_expr", "empty", expr("", [], [], [], [], []))
    # 300 nested NOTs over A = 1: deeper than the printer and the evaluator go.
    write("fuzz_expr", "deep_tokens",
          expr("A = 1", [0x40001003] * 300 + [0x10002020, 0x02000000, 0x01000001], ["A"], [], [], [0]))
    # Typed expressions for the checker.
    write("fuzz_expr", "text_condition", b"(A + 1) * 2 > 3 and not B = {1, 'b'} or S = .DK")
    write("fuzz_expr", "text_calculation", b"if(A > 1, 2, 3) + collapse(A, B, 12.50) - dateymd(2020, 1, 2) / -C")
    write("fuzz_expr", "text_string", b"if(A > 1, substring(S, 1, 2), concat(T, 'x'))")
    write("fuzz_expr", "text_functions", b"dbcount('db', 'tab', 'c') + age(A, B) > 2 and B ^= .SK1 or A - (B - 0.05) = .")


def block_doc(doc_type=0x60CF4134):
    header = lead(0xB102, dword(doc_type))
    out = bytearray(header)
    row_off = len(out)
    out += lead(0xB106, dword(0) + dword(0) + uint(1) + string("Q1") + dword(0) + dword(0)
                + dword(0xD53E8000) + dword(0x01D9A8C3))
    out += lead(0xB107, uint(42) + string("abc"))
    aux_off = len(out)
    out += lead(0xB109, dword(0x00010001) + string("global"))
    row_dir = len(out)
    out += lead(0xB104, uint(1) + uint(0) + uint(1) + string("Q1") + dword(row_off) + dword(0) + dword(0))
    aux_dir = len(out)
    out += lead(0xB105, uint(1) + uint(0) + uint(2) + string("") + dword(aux_off) + dword(0) + dword(0))
    trailer = len(out)
    out += lead(0xB103, dword(doc_type) + uint(0) + uint(1) + uint(1) + dword(row_dir) + dword(aux_dir))
    out += struct.pack("<II", doc_type, trailer)
    return bytes(out)


def block_doc_seeds():
    write("fuzz_block_doc", "one_row", block_doc())
    write("fuzz_block_doc", "empty", b"")
    write("fuzz_block_doc", "header_only", lead(0xB102, dword(0x60CF4134)))
    write("fuzz_block_doc", "control_file_type", block_doc(0x51CFCFC0))


def element_records_seeds():
    # First byte: low four bits modulo 11 the kind: 0 skip, 1 marker, 2 comment,
    # 3 automatic variable, 4 edit check, 5 section, 6 format, 7 table, 8 report,
    # 9 data, 10 information (0x10 adds a language, 0x20 places the element inside
    # a table); 0x80 | version the variable dictionary.
    empty = expr("", [], [], [], [], [])
    write("fuzz_element_records", "skip",
          b"\x00" + dword(3 << 16 | 2) + int32(1) + uint(1) + string("") + int32(0) + int32(0) + int32(1)
          + empty + string("notes") + int32(0) + string("Skip-1"))
    write("fuzz_element_records", "skip_v1",
          b"\x00" + dword(3 << 16 | 1) + int32(2) + uint(0) + string("M1") + int32(0) + int32(1) + empty + string(""))
    write("fuzz_element_records", "marker", b"\x01" + dword(5 << 16 | 1) + string("M1") + string("description"))
    write("fuzz_element_records", "comment", b"\x02" + dword(10 << 16 | 1) + string("comment"))
    write("fuzz_element_records", "auto",
          b"\x13" + dword(9 << 16 | 2) + string("GREET") + int32(4) + int32(6) + string("Greeting") + long32(-1)
          + string("") + empty + uint(2) + dword(0x0409) + dword(0x040C) + string("Hello") + string("Bonjour")
          + int32(0) + string("memo"))

    def appl_v(version):
        out = b"".join(int32(1) for _ in range(8)) + int32(-1) + string("")
        return out + (int32(0) if version > 5 else b"") + (int32(1) if version > 8 else b"")
    data_fields = (int32(-1) + uint(0) + string("a") + int32(0) + string("AGE") + string("Age of &TXT") + int32(9)
                   + string("") + int32(0) + string("") + uint(0) + int32(1) + int32(0) + uint(1) + string("")
                   + int32(1) + dword(0x48D00) + int32(1) + long32(5) + long32(99) + int32(0) + long32(0)
                   + long32(9) + int32(0) + long32(0) + long32(9) + word(0x1000) + empty * 6
                   + uint(2) + dword(0x0409) + dword(0x040C)
                   + string("How old?") + uint(1) + string("probe") + string("Quel age?") + uint(1) + string(""))
    write("fuzz_element_records", "data",
          b"\x09" + dword(1 << 16 | 12) + data_fields + appl_v(12) + string("notes") + uint(4) + int32(0))
    write("fuzz_element_records", "data_v5_table",
          b"\x39" + dword(1 << 16 | 5) + data_fields + appl_v(5) + string("") + uint(1))
    write("fuzz_element_records", "info",
          b"\x0A" + dword(2 << 16 | 10) + int32(1) + string("a.wav") + uint(2) + int32(1) + uint(2) + dword(0x0409)
          + dword(0x040C) + string("Welcome") + uint(1) + string("Bienvenue") + uint(1) + appl_v(10) + string("n")
          + int32(1) + int32(0) + string("logo.bmp") + int32(0) + string("Intro"))
    write("fuzz_element_records", "info_v6_table",
          b"\x3A" + dword(2 << 16 | 6) + int32(0) + string("") + uint(0) + int32(0) + uint(1) + dword(0x0409)
          + string("Hi") + uint(0) + appl_v(6) + string(""))
    langs = uint(2) + dword(0x0409) + dword(0x040C)
    appl = b"".join(int32(1) for _ in range(8)) + int32(-1) + string("") + int32(1) + int32(1)
    write("fuzz_element_records", "edit",
          b"\x04" + dword(4 << 16 | 5) + int32(1) + uint(1) + string("") + string("a.wav") + uint(1) + int32(0)
          + int32(0) + empty + langs + string("m1") + string("m2") + uint(1) + uint(2) + int32(0)
          + string("AGE") + int32(0) + b"".join(string(t) for t in "abcdef") + string("u1") + string("u2")
          + string("notes") + int32(0) + string("EC-1") + uint(1) + string("AGE"))
    write("fuzz_element_records", "edit_v1",
          b"\x14" + dword(4 << 16 | 1) + int32(1) + uint(1) + string("") + int32(0) + empty + langs
          + string("m1") + string("m2") + string("notes"))
    write("fuzz_element_records", "section",
          b"\x25" + dword(6 << 16 | 10) + int32(1) + string("A") + int32(0) + uint(1) + int32(1) + langs
          + string("h1") + string("h2") + appl + string("notes") + string("p1") + string("p2") + int32(0)
          + string("S-1"))
    colors = b"".join(uint(i) + dword(0) + dword(0xFFFFFF) for i in range(11))
    write("fuzz_element_records", "format",
          b"\x06" + dword(7 << 16 | 2) + int32(1) + int32(0) + uint(1) + int32(0) + uint(1) + string("")
          + int32(0) + int32(1) + int32(1) + int32(600) + int32(120) + colors + int32(0) + uint(0) + string("n"))
    write("fuzz_element_records", "format_v1",
          b"\x06" + dword(7 << 16 | 1) + int32(1) + int32(0) + uint(1) + int32(0) + uint(1) + string("old"))
    write("fuzz_element_records", "table",
          b"\x17" + dword(8 << 16 | 9) + uint(2) + word(1) + uint(1) + langs + int32(0) + char8("A")
          + string("t") + string("a") + string("l") + string("t2") + string("a2") + string("l2") + appl
          + string("notes"))
    font = word(1) + uint(0) + uint(0) + uint(0) + long32(20) + string("fswiss") + string("Arial")
    texts = b"".join(string(t) for t in ("p", "d", "h", "f", "c")) + uint(0) + uint(1)
    write("fuzz_element_records", "report",
          b"\x08" + dword(11 << 16 | 9) + int32(1) + int32(0) + langs + texts + texts + appl + string("n")
          + int32(1) + font + int32(1) + font)
    old_fonts = b"".join(string("F" + c) + byte(0) + long32(10) + (word(0) if c in "EF" else b"")
                         for c in "ABCDGEF")
    write("fuzz_element_records", "report_v6",
          b"\x18" + dword(11 << 16 | 6) + int32(0) + int32(1) + old_fonts + langs + texts + texts
          + appl[:-len(int32(1))] + string("n"))

    def entry(name, index, subs, version):
        out = (string(name) + string("Q" + name) + uint(3) + uint(index) + uint(4) + uint(0) + int32(0x1001)
               + int32(-1) + string("") + uint(len(subs)) + b"".join(uint(s) for s in subs))
        return out + (uint(1) if version > 1 else b"")
    write("fuzz_element_records", "dict_v2",
          b"\x81" + uint(4) + uint(0) + entry("AGE", 0, [3], 2) + uint(3) + entry("AGE_Y", 3, [], 2))
    write("fuzz_element_records", "dict_v1", b"\x80" + uint(1) + uint(0) + entry("SEX", 0, [], 1))

    # 0x40, type byte (low five bits the response type, the next two the card
    # kind, 0x80 a response card), element version: a response record.
    langs = uint(2) + dword(0x0409) + dword(0x040C)
    specials = int32(1) + uint(7) + int32(0) + int32(1) + uint(8) + int32(2) + int32(0) + uint(9) + int32(1)

    def code(c, tag):
        per = b"".join(string("b" + tag) + string(tag) + string("f") + string(tag + ".wav") for _ in range(2))
        return int32(c) + string("yo") + per + uint(3) + uint(1) + uint(2)

    def check(c, tag):
        per = b"".join(string(tag) + string("b" + tag) + string(tag + ".wav") for _ in range(2))
        return int32(c) + per + uint(4) + uint(0) + uint(5)
    write("fuzz_element_records", "resp_yesno",
          b"\x40\x00\x0c" + uint(1) + int32(0) + uint(1) + string("") + uint(2) + int32(2) + uint(1) + string("M")
          + specials + langs + string("YO") + string("NN") + string("Yes") + string("No") + string("Oui")
          + string("Non") + string("y.wav") + string("n.wav") + uint(1))
    write("fuzz_element_records", "resp_pickone",
          b"\x40\x03\x0c" + specials + int32(1) + uint(2) + string("") + uint(2) + uint(1) + langs
          + code(1, "a") + code(2, "b") + int32(1) + uint(3) + long32(2) + int32(1))
    write("fuzz_element_records", "resp_span_v3",
          b"\x40\x07\x03" + uint(2) + b"".join(int32(1) for _ in range(6))
          + b"".join(int32(0) + uint(6) for _ in range(5))
          + b"".join(int32(0) + long32(97 + i) for i in range(3)) + long32(0) + long32(90) + int32(3) + uint(1)
          + int32(8) + int32(9) + int32(1) + int32(0) + int32(1))
    write("fuzz_element_records", "resp_number",
          b"\x40\x09\x0c" + uint(3) + uint(2) + long32(-100) + long32(999) + int32(0) + uint(1) + string("")
          + b"".join(int32(1) + int32(997 + i) + int32(0) for i in range(3)) + int32(2) + int32(0) + langs
          + string("kg") + string("") + uint(3) + long32(50))
    write("fuzz_element_records", "resp_text_v1",
          b"\x40\x0b\x01" + uint(20) + uint(10) + int32(0) + int32(0) + int32(1) + int32(0) + int32(1)
          + int32(1) + int32(0) + uint(1) + string("") + b"".join(int32(1) + int32(0) for _ in range(3)))
    write("fuzz_element_records", "resp_card_rank",
          b"\x40\x62\x0c" + b"".join(int32(1) + uint(97 + i) for i in range(3)) + uint(2) + int32(1) + int32(1)
          + int32(0) + int32(0) + uint(2) + uint(1) + langs + check(11, "a") + check(12, "b") + uint(2)
          + long32(0) + string("2,1"))
    write("fuzz_element_records", "card_scale",
          b"\x40\x80\x0c" + dword(14 << 16 | 2) + string("Agree") + string("scale") + int32(2) + int32(0)
          + uint(2) + langs + code(1, "a") + code(5, "b"))


def spec_file_seeds():
    # A validated specification whose rows hold real element records: a table
    # over three rows (categories A and B), a numbered skip, a skip named per
    # table row, a question with its response bytes, an edit check over a
    # section of version 6. The skip names are built at open.
    doc_type = 0x51CFCFD0
    empty = expr("", [], [], [], [], [])
    langs = uint(2) + dword(0x0409) + dword(0x040C)

    def appl(cat_mode, version):
        out = b"".join(int32(1) for _ in range(8)) + int32(cat_mode) + string("")
        return out + (int32(1) if version > 5 else b"") + (int32(0) if version > 8 else b"")

    def skip(item_id, per_row):
        return (dword(3 << 16 | 2) + int32(1) + uint(1) + string("") + int32(0) + int32(0) + int32(1) + empty
                + string("") + int32(per_row) + string(item_id))
    table = dword(8 << 16 | 9) + uint(3) + word(1) + uint(2) + langs
    for c in "AB":
        table += int32(0) + char8(c) + b"".join(string(c + t) for t in ("t", "a", "l", "t2", "a2", "l2"))
    table += appl(-1, 9) + string("")
    data = (dword(1 << 16 | 12) + int32(-1) + uint(0) + string("") + int32(0) + string("V&C") + string("&TXT")
            + int32(0) + string("") + int32(0) + string("") + uint(0) + int32(0) + int32(0) + uint(1) + string("")
            + int32(1) + dword(0x48D00) + (int32(0) + long32(0) + long32(9)) * 3 + word(0x1000) + empty * 6
            + langs + string("Q") + uint(0) + string("") + string("Q2") + uint(0) + string("")
            + appl(0, 12) + string("") + uint(1) + uint(2) + string("Yes"))
    edit = (dword(4 << 16 | 5) + int32(0) + uint(0) + string("") + string("") + uint(0) + int32(1) + int32(0)
            + empty + langs + string("m") + string("m2") + uint(0) + uint(0) + int32(0) + string("") + int32(0)
            + string("") * 8 + string("") + int32(0) + string("EC-1") + uint(0))
    sect = (dword(6 << 16 | 6) + int32(0) + string("") + int32(0) + uint(1) + int32(1) + langs + string("H")
            + string("H2") + appl(-1, 6) + string(""))
    rows = [(8, "Table", table, 3), (3, "Skip-1", skip("Skip-1", 0), 0), (3, "Go&xTo", skip("Go&xTo", 1), 0),
            (1, "Q", data, 0), (4, "Check", edit, 1), (6, "Section", sect, 0)]
    out = bytearray(lead(0xB102, dword(doc_type) + uint(2)))
    entries = b""
    for i, (kind, title, record, flags) in enumerate(rows):
        offset = len(out)
        body = lead(0xB107, record)

        def header(length):
            return lead(0xB106, dword(i + 1) + dword(0x01D9A8C3) + uint(kind) + string(title) + dword(length)
                        + dword(flags) + dword(0xD53E8000) + dword(0x01D9A8C3))
        length = len(header(0)) + len(body)
        out += header(length) + body
        entries += uint(i) + uint(kind) + string(title) + dword(offset) + dword(0) + dword(length)
    count = len(rows) + 1
    entries += uint(len(rows)) + uint(0) + string("End of Elements") + dword(0) + dword(0) + dword(0)
    row_dir = len(out)
    out += lead(0xB104, uint(count) + entries)
    aux_dir = len(out)
    out += lead(0xB105, uint(0))
    font = word(0) + uint(0) + uint(0) + uint(0) + long32(20) + string("fswiss") + string("Tahoma")
    designer = (dword(6) + int32(0x01000001) + dword(0) + uint(1) + uint(0)
                + uint(2) + dword(0x0409) + uint(0) + font + dword(0x040C) + uint(0) + font + font + uint(0)
                + uint(1) + string("NEXTCAT") + uint(0x7FFFFFFF) + int32(-1) * 3 + uint(0) + int32(-1) * 4
                + int32(-1))
    trailer = len(out)
    out += lead(0xB103, dword(doc_type) + uint(1) + uint(count) + uint(0) + dword(row_dir) + dword(aux_dir)
                + dword(0) * 4 + designer)
    out += struct.pack("<II", doc_type, trailer)
    write("fuzz_spec_file", "element_rows", bytes(out))


if __name__ == "__main__":
    block_fields_seeds()
    expr_seeds()
    block_doc_seeds()
    element_records_seeds()
    spec_file_seeds()


# ---- Seeds the targets write themselves ----
# These targets make their seeds with the suite's own writers (the sample control file, the data
# document, the options file, the clipboard copy, the key store and backup, the standard pictures):
# run with VEK_FUZZ_SEEDS=<folder>, a target writes its seeds there and ends. Give the fuzz build
# folder to refresh them: make_seeds.py build/fuzz
SELF_SEEDED = ["fuzz_ket_file", "fuzz_pel_file", "fuzz_user_options", "fuzz_web_reply",
               "fuzz_translations_clip", "fuzz_key_blob", "fuzz_dib"]


def self_seeded(build_dir):
    import subprocess
    for name in SELF_SEEDED:
        folder = os.path.join(HERE, "corpus", name)
        os.makedirs(folder, exist_ok=True)
        env = dict(os.environ, VEK_FUZZ_SEEDS=folder, QT_QPA_PLATFORM="offscreen",
                   ASAN_OPTIONS="detect_leaks=0")
        subprocess.run([os.path.join(build_dir, "fuzz", name)], env=env, check=True)


if __name__ == "__main__":
    import sys
    if len(sys.argv) > 1:
        self_seeded(sys.argv[1])

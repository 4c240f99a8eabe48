#!/usr/bin/python3
"""Splits the app's wasm in two: the part the app's first frame needs, and the later part that
only the data dialog, the progress view and the sync run.

    split_wasm.py --wasm vantor.wasm --late-source web/late.cpp ... --out-first A --out-late B

The wasm is the app as linked, with its functions' names (linked with --profiling-funcs). The
later part is every function that only the late exports can reach: the functions exported by the
late sources (every EMSCRIPTEN_KEEPALIVE function defined in them) and whatever only they call.
Everything else stays in the first part: every other export and what it calls, the static
constructors, and every function whose table index appears where code of the first part or any
data could hand it to an indirect call (a 32-bit constant in a kept function, a word of the
data). So no code of the first part ever calls into the later part before the page has loaded it,
not even through a pointer; a late export called early would run its placeholder, which the page
makes throw.

binaryen's wasm-split then writes the two modules (without names): the first imports a
placeholder for each later function in its table, the later one imports the first's memory,
table, globals, exception tags and functions from the module "primary" and fills those table
slots when the page instantiates it. The code is the same compiled C++ either way.
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile


# [SECTION] Reading the binary: imports, exports, the table's elements, the data

def leb(b, i):
    result = shift = 0
    while True:
        x = b[i]
        i += 1
        result |= (x & 0x7F) << shift
        shift += 7
        if not x & 0x80:
            return result, i


def sections(data):
    if data[:4] != b"\0asm":
        sys.exit("not a wasm file")
    i = 8
    while i < len(data):
        sid = data[i]
        size, j = leb(data, i + 1)
        yield sid, data[j:j + size]
        i = j + size


def const_expr(b, j):
    """An i32.const offset expression: (value, index after its end)."""
    if b[j] != 0x41:
        sys.exit("an element or data offset that is no i32.const")
    value, j = leb(b, j + 1)  # offsets are small and positive here
    if b[j] != 0x0B:
        sys.exit("an offset expression of more than one instruction")
    return value, j + 1


def imported_functions(b):
    """How many functions the import section `b` imports (the others are skipped over)."""
    functions = 0
    n, j = leb(b, 0)
    for _ in range(n):
        for _ in range(2):  # module and field names
            length, j = leb(b, j)
            j += length
        kind = b[j]
        j += 1
        if kind == 0:  # function: type index
            _, j = leb(b, j)
            functions += 1
        elif kind in (1, 2):  # table (reftype, limits) or memory (limits)
            if kind == 1:
                j += 1
            flags, j = leb(b, j)
            _, j = leb(b, j)
            if flags & 1:
                _, j = leb(b, j)
        elif kind == 3:  # global: type, mutability
            j += 2
        elif kind == 4:  # tag: attribute, type
            _, j = leb(b, j + 1)
        else:
            sys.exit("an import of unknown kind %d" % kind)
    return functions


def read_module(data):
    imported_funcs = 0
    exports = {}  # export name -> function index
    table = {}  # table index -> function index
    words = set()  # every 32-bit word of the data, at every 4-byte-aligned address
    for sid, b in sections(data):
        if sid == 2:
            imported_funcs += imported_functions(b)
        elif sid == 7:  # exports
            n, j = leb(b, 0)
            for _ in range(n):
                length, j = leb(b, j)
                name = b[j:j + length].decode()
                j += length
                kind = b[j]
                index, j = leb(b, j + 1)
                if kind == 0:
                    exports[name] = index
        elif sid == 9:  # elements
            n, j = leb(b, 0)
            for _ in range(n):
                flags, j = leb(b, j)
                if flags != 0:
                    sys.exit("an element segment of a kind this tool does not read (%d)" % flags)
                offset, j = const_expr(b, j)
                count, j = leb(b, j)
                for k in range(count):
                    f, j = leb(b, j)
                    table[offset + k] = f
        elif sid == 11:  # data
            n, j = leb(b, 0)
            for _ in range(n):
                flags, j = leb(b, j)
                if flags == 0:
                    offset, j = const_expr(b, j)
                elif flags == 1:
                    offset = 0  # passive: placed by memory.init; every word counts
                else:
                    sys.exit("a data segment of a kind this tool does not read (%d)" % flags)
                size, j = leb(b, j)
                body = b[j:j + size]
                j += size
                start = (-offset) % 4
                for k in range(start, size - 3, 4):
                    words.add(int.from_bytes(body[k:k + 4], "little"))
                if flags == 1:  # and at every other alignment
                    for k in range(size - 3):
                        words.add(int.from_bytes(body[k:k + 4], "little"))
    return imported_funcs, exports, table, words


# [SECTION] Reading the code: each function's name, calls and constants (binaryen's text)

FUNC = re.compile(r"^ \(func \$(\S+)")
IMPORTED_FUNC = re.compile(r"^ \(import \"[^\"]*\" \"[^\"]*\" \(func \$(\S+)")
CALL = re.compile(r"\((?:call|return_call) \$(\S+?)(?=[\s)]|$)")
CONST = re.compile(r"\(i32\.const (-?\d+)\)")


def read_code(wat):
    """[(name, callees, constants)] of the defined functions in index order, and the names of the
    imported ones (which come first in the index space)."""
    imported = []
    defined = []
    current = None
    for line in wat.splitlines():
        m = IMPORTED_FUNC.match(line)
        if m:
            imported.append(m.group(1))
            continue
        m = FUNC.match(line)
        if m:
            current = (m.group(1), set(), set())
            defined.append(current)
            continue
        if current is None or not line.startswith("  "):
            if not line.startswith("  "):
                current = None
            continue
        current[1].update(CALL.findall(line))
        current[2].update(int(v) & 0xFFFFFFFF for v in CONST.findall(line))
    return imported, defined


def unescape(name):
    """binaryen's printed name back to its own (\\hh is the byte hh)."""
    raw = re.sub(rb"\\([0-9a-fA-F]{2})", lambda m: bytes([int(m.group(1), 16)]), name.encode())
    return raw.decode("utf-8", errors="surrogateescape")


# [SECTION] Reading the link's object: what refers to what, as the linker saw it

# Relocation types (LLVM's tool conventions) that name a function's table index: the function's
# address taken.
TABLE_INDEX = {1, 2, 12, 18, 19, 24}
# Those that name no symbol (a type index), and those that carry an addend after the index.
NO_SYMBOL = {6}
ADDEND = {3, 4, 5, 8, 9, 11, 14, 15, 16, 17, 21, 22, 23, 25}
SYM_UNDEFINED = 0x10
SYM_EXPLICIT_NAME = 0x40
SYM_NO_STRIP = 0x80


def read_object(data):
    """The object the link optimised all code into (wasm-ld --save-temps: vantor.wasm.lto.o):
    its functions and data segments as nodes, each with what its relocations name (calls,
    addresses taken, data), the functions' names, the roots the object itself marks (its static
    constructors, what is kept however unused) and which functions have their address taken."""
    imported_funcs = 0
    bodies = []  # (start, end) of each defined function's body in the code section's payload
    segments = []  # (start, end) of each data segment's bytes in the data section's payload
    symbols = []  # (kind, flags, name, function index or data segment)
    init_funcs = []
    relocs = {}  # section index -> [(type, offset, symbol)]
    section_ids = []
    for number, (sid, b) in enumerate(sections(data)):
        section_ids.append(sid)
        if sid == 2:
            imported_funcs += imported_functions(b)
        elif sid == 10:
            n, j = leb(b, 0)
            for _ in range(n):
                size, k = leb(b, j)
                bodies.append((j, k + size))
                j = k + size
        elif sid == 11:
            n, j = leb(b, 0)
            for _ in range(n):
                flags, j = leb(b, j)
                if flags == 0:
                    _, j = const_expr(b, j)
                elif flags == 2:
                    _, j = leb(b, j)
                    _, j = const_expr(b, j)
                size, j = leb(b, j)
                segments.append((j, j + size))
                j += size
        elif sid == 0:
            length, j = leb(b, 0)
            name = b[j:j + length].decode()
            j += length
            if name == "linking":
                _, j = leb(b, j)  # version
                while j < len(b):
                    sub = b[j]
                    size, j = leb(b, j + 1)
                    end = j + size
                    if sub == 6:  # init functions
                        n, j = leb(b, j)
                        for _ in range(n):
                            _, j = leb(b, j)
                            index, j = leb(b, j)
                            init_funcs.append(index)
                    elif sub == 8:  # symbol table
                        n, j = leb(b, j)
                        for _ in range(n):
                            kind = b[j]
                            flags, j = leb(b, j + 1)
                            sym_name = None
                            where = None
                            if kind in (0, 2, 4, 5):
                                where, j = leb(b, j)
                                if not flags & SYM_UNDEFINED or flags & SYM_EXPLICIT_NAME:
                                    length, j = leb(b, j)
                                    sym_name = b[j:j + length].decode("utf-8", "replace")
                                    j += length
                            elif kind == 1:
                                length, j = leb(b, j)
                                sym_name = b[j:j + length].decode("utf-8", "replace")
                                j += length
                                if not flags & SYM_UNDEFINED:
                                    where, j = leb(b, j)
                                    _, j = leb(b, j)  # offset in the segment
                                    _, j = leb(b, j)  # size
                            elif kind == 3:
                                where, j = leb(b, j)
                            symbols.append((kind, flags, sym_name, where))
                    j = end
            elif name.startswith("reloc."):
                target, j = leb(b, j)
                n, j = leb(b, j)
                entries = []
                for _ in range(n):
                    rtype = b[j]
                    offset, j = leb(b, j + 1)
                    index, j = leb(b, j)
                    if rtype in ADDEND:
                        _, j = leb(b, j)  # signed, but only skipped
                    if rtype not in NO_SYMBOL:
                        entries.append((rtype, offset, index))
                relocs[target] = entries

    # Nodes: ("f", defined function number) and ("d", segment number).
    def node_of_symbol(index):
        kind, flags, _, where = symbols[index]
        if flags & SYM_UNDEFINED or where is None:
            return None
        if kind == 0:
            return ("f", where - imported_funcs) if where >= imported_funcs else None
        if kind == 1:
            return ("d", where)
        return None

    def container(spans, offset):
        lo, hi = 0, len(spans) - 1
        while lo <= hi:
            mid = (lo + hi) // 2
            start, end = spans[mid]
            if offset < start:
                hi = mid - 1
            elif offset >= end:
                lo = mid + 1
            else:
                return mid
        return None

    edges = collections.defaultdict(set)
    address_taken = set()
    code_section = section_ids.index(10) if 10 in section_ids else None
    data_section = section_ids.index(11) if 11 in section_ids else None
    for target, entries in relocs.items():
        if target == code_section:
            kind, spans = "f", bodies
        elif target == data_section:
            kind, spans = "d", segments
        else:
            continue  # debugging sections
        for rtype, offset, index in entries:
            at = container(spans, offset)
            to = node_of_symbol(index)
            if at is None or to is None:
                continue
            edges[(kind, at)].add(to)
            if rtype in TABLE_INDEX and to[0] == "f":
                address_taken.add(to)

    names = collections.defaultdict(set)  # a function's names -> its nodes
    kept_anyway = set()
    for index, (kind, flags, sym_name, where) in enumerate(symbols):
        node = node_of_symbol(index)
        if node is None:
            continue
        if kind == 0 and sym_name:
            names[sym_name].add(node)
        if flags & SYM_NO_STRIP:
            kept_anyway.add((node, sym_name))
    roots = {node_of_symbol(i) for i in init_funcs} - {None}
    return names, edges, address_taken, roots, kept_anyway


def demangled(names):
    """Each of `names` as the link's name section gives it (LLVM's demangling)."""
    shown = subprocess.run(["llvm-cxxfilt"], input="\n".join(names) + "\n", check=True,
                           capture_output=True, text=True).stdout.split("\n")
    return dict(zip(names, shown))


# [SECTION] What stays and what goes

KEEPALIVE = re.compile(r"EMSCRIPTEN_KEEPALIVE\s+[^;{(]*?\b(\w+)\s*\(")


def late_exports(sources):
    names = []
    for path in sources:
        with open(path, encoding="utf-8") as f:
            names += KEEPALIVE.findall(f.read())
    if not names:
        sys.exit("the late sources export nothing")
    return names


def split_sets(data, wat, late, obj):
    """The final wasm's functions that stay in the first part (by binaryen's names), those that
    go to the later part, and the late exports that the first part reaches after all.

    What the first part may reach is decided on the link's object, where every reference is a
    relocation: the nodes reachable from the static constructors, what is kept however unused
    and the exports that are not late. In the final wasm that stays, by name, with whatever it
    calls; and so does every function of the table that the object cannot vouch for: one that is
    not in it (the C library's own objects, code the optimiser made), one whose address it never
    takes (the optimiser put it in another's slot) and one in more than one slot."""
    imported_funcs, exports, table, _ = read_module(data)
    imported, defined = read_code(wat)
    if len(imported) != imported_funcs:
        sys.exit("the text and the binary disagree on the imported functions")
    names = imported + [d[0] for d in defined]
    code = {d[0]: d for d in defined}
    exported = {names[i]: n for n, i in exports.items()}
    for name in late:
        if name not in exported:
            sys.exit("the late export %s is not exported by the wasm" % name)

    obj_names, edges, address_taken, obj_roots, kept_anyway = read_object(obj)
    shown = demangled(sorted(set(obj_names) | {n for _, n in kept_anyway if n}))
    nodes_of = collections.defaultdict(set)
    for n, nodes in obj_names.items():
        nodes_of[shown[n]] |= nodes

    def mapped(name):
        plain = unescape(name)
        if plain in nodes_of:
            return nodes_of[plain]
        base = re.match(r"^(.*)\.\d+$", plain)
        return nodes_of.get(base.group(1), set()) if base else set()

    late_set = set(late)
    roots = set(obj_roots)
    roots |= {node for node, n in kept_anyway if shown.get(n, n) not in late_set}
    for name in exported:
        if unescape(name) not in late_set:
            roots |= mapped(name)
    live = set()
    stack = list(roots)
    while stack:
        node = stack.pop()
        if node in live:
            continue
        live.add(node)
        stack.extend(edges.get(node, ()))

    slots = collections.Counter(names[f] for f in table.values())
    start = [n for n in exported if unescape(n) not in late_set]
    start.append("__wasm_call_ctors")
    for name in code:
        nodes = mapped(name)
        if nodes & live:
            start.append(name)
        elif slots[name] and (not nodes or slots[name] > 1 or not nodes & address_taken):
            start.append(name)
    kept = set()
    stack = start
    while stack:
        name = stack.pop()
        if name in kept or name not in code:
            continue
        kept.add(name)
        stack.extend(code[name][1])
    late_funcs = [d[0] for d in defined if d[0] not in kept]
    early = sorted(n for n in late if any(unescape(k) == n for k in kept))
    return kept, late_funcs, early


def split(wasm, obj, late_sources, out_first, out_late, report=None):
    """Writes the two parts of `wasm` (linked from the object `obj`); returns how many functions
    each has."""
    with open(wasm, "rb") as f:
        data = f.read()
    with open(obj, "rb") as f:
        obj_data = f.read()
    wat = subprocess.run(["wasm-dis", "--all-features", wasm], check=True,
                         stdout=subprocess.PIPE).stdout.decode("utf-8", errors="replace")
    kept, late_funcs, early = split_sets(data, wat, late_exports(late_sources), obj_data)
    if early:
        # A late export that code of the first part calls stays there: the page may call it at
        # any time, so it is no late export.
        sys.exit("late exports that the first part reaches: " + ", ".join(sorted(early)))
    if report:
        with open(report, "w", encoding="utf-8") as f:
            f.write("\n".join(unescape(n) for n in late_funcs) + "\n")
    with tempfile.TemporaryDirectory() as tmp:
        listed = os.path.join(tmp, "late.txt")
        # binaryen's own names are the printed ones (escaped as \\hh).
        with open(listed, "w", encoding="utf-8") as f:
            f.write("\n".join(late_funcs) + "\n")
        subprocess.run(["wasm-split", "--all-features", "--split", wasm,
                        "--split-funcs=@" + listed, "--import-namespace=primary",
                        "--placeholder-namespace=placeholder",
                        "-o1", out_first, "-o2", out_late], check=True)
    return len(kept), len(late_funcs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wasm", required=True, help="the app's wasm, with its name section")
    parser.add_argument("--object", required=True,
                        help="the object its link made of all code (wasm-ld --save-temps)")
    parser.add_argument("--late-source", action="append", required=True,
                        help="a C++ file whose exports run only once the later part is loaded")
    parser.add_argument("--out-first", required=True)
    parser.add_argument("--out-late", required=True)
    parser.add_argument("--report", help="writes the later part's functions here")
    args = parser.parse_args()
    first, later = split(args.wasm, args.object, args.late_source, args.out_first, args.out_late, args.report)
    print("wasm split: %d functions first, %d later" % (first, later))


if __name__ == "__main__":
    main()

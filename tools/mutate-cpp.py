#!/usr/bin/env python3
"""mutate-cpp.py [--list] [--tests REGEX] [--jobs N] [--first-ring] [FILE[:FIRST-LAST]...]

Tries the slips a reviewer would make in the app's C++ and QML (a condition
turned, a bound moved by one, && for ||, a call dropped, a constant off by
one, true for false, a value returned empty), one at a time, each against the
ctest classes that reach the file, and lists those no test caught. A
developer's tool: no score, no threshold, never in CI.

Without FILE: the .cpp, .h and .qml files under src/ that the branch changes
against main, committed or not. A .cpp or .qml file's mutant is compiled
beside the checkout's own build (BUILD_DIR, as for dev.sh: build it first)
into a scratch folder and linked there into the test executables it runs;
its source never enters the checkout. A header's mutants go beside that
build too: the objects that include the header are compiled again with the
mutant found first, and each class linked alone (HeaderScratch); only
without that build do they rebuild with ninja in copies of the checkout
(one per job, under LUMIVANE_MUTATE_DIR, ~/.cache/lumivane-mutate-cpp by
default).

The tests of a file come in two rings: first the classes whose test file is
named after it, includes its header or (for QML) names one of its objectNames
or its type; then, for the mutants that survive those, the other classes
whose test sources include its header through any chain of includes (from the
build's dependency log). --tests REGEX (ctest names, e.g. 'core\\.CalcDmg')
replaces both; --first-ring stops after the first.
"""
import argparse
import fcntl
import hashlib
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCE_SUFFIXES = ('.cpp', '.h', '.qml')
CONFIGURE = ['-G', 'Ninja', '-DCMAKE_BUILD_TYPE=RelWithDebInfo', '-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g0']
# How long a file's mutants may go on to classes after their first: past
# it a mutant the classes tried let through is said unfinished.
MINUTES = float(os.environ.get('LUMIVANE_MUTATE_MINUTES', '12'))
# Several times faster than the default linker on the test executables.
LLD = shutil.which('ld.lld')
if LLD:
    CONFIGURE.append('-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld')


# ---- the slips ----

def masked_lines(text):
    """Each line with string and character literals and comments blanked, so
    that operators are only found in code."""
    out = []
    in_block = False
    for line in text.split('\n'):
        m = list(line)
        i = 0
        n = len(line)
        while i < n:
            if in_block:
                end = line.find('*/', i)
                stop = n if end < 0 else end + 2
                for k in range(i, stop):
                    m[k] = ' '
                in_block = end < 0
                i = stop
                continue
            c = line[i]
            if line.startswith('//', i):
                for k in range(i, n):
                    m[k] = ' '
                break
            if line.startswith('/*', i):
                in_block = True
                continue
            if c in '"\'`':
                k = i + 1
                while k < n and line[k] != c:
                    k += 2 if line[k] == '\\' else 1
                for j in range(i + 1, min(k, n)):
                    m[j] = ' '
                i = k + 1
                continue
            i += 1
        out.append(''.join(m))
    return out


def relational(cpp):
    pairs = {'<': ['<=', '>='], '<=': ['<', '>'], '>': ['>=', '<='], '>=': ['>', '<'],
             '==': ['!='], '!=': ['==']}
    if not cpp:
        pairs.update({'===': ['!=='], '!==': ['===']})
    # Spaced on both sides: template brackets, ->, << and >> are not.
    return [(re.compile(r'(?<= )' + re.escape(op) + r'(?= )'), subs, 'EqualityOperator')
            for op, subs in pairs.items()]


OPERATORS_COMMON = [
    (re.compile(r'(?<= )&&(?= )'), ['||'], 'LogicalOperator'),
    (re.compile(r'(?<= )\|\|(?= )'), ['&&'], 'LogicalOperator'),
    (re.compile(r'(?<= )\+(?= )'), ['-'], 'ArithmeticOperator'),
    (re.compile(r'(?<= )-(?= )'), ['+'], 'ArithmeticOperator'),
    (re.compile(r'(?<= )\*(?= )'), ['/'], 'ArithmeticOperator'),
    (re.compile(r'(?<= )/(?= )'), ['*'], 'ArithmeticOperator'),
    (re.compile(r'(?<= )\+=(?= )'), ['-='], 'AssignmentOperator'),
    (re.compile(r'(?<= )-=(?= )'), ['+='], 'AssignmentOperator'),
    (re.compile(r'(?<= )\*=(?= )'), ['/='], 'AssignmentOperator'),
    (re.compile(r'(?<= )/=(?= )'), ['*='], 'AssignmentOperator'),
    (re.compile(r'\+\+'), ['--'], 'UpdateOperator'),
    (re.compile(r'(?<!-)--(?!-)'), ['++'], 'UpdateOperator'),
    (re.compile(r'\btrue\b'), ['false'], 'BooleanLiteral'),
    (re.compile(r'\bfalse\b'), ['true'], 'BooleanLiteral'),
    (re.compile(r'(?<![\w)\]!=<>])!(?=[\w(])'), [''], 'BooleanLiteral'),
]
NUMBER = re.compile(r'(?<![\w.])(\d+(?:\.\d+)?(?:[eE][-+]?\d+)?)(?![\w.])')
CALL_STATEMENT = re.compile(r'^(\s*)((?:emit\s+)?[A-Za-z_][\w:.>\-\[\]]*\s*\(.*\)\s*;?)\s*$')
NOT_A_CALL = re.compile(r'^\s*(return|if|for|while|switch|else|case|delete|sizeof|Q_[A-Z_]+|static_assert|'
                        r'[A-Z][A-Z_]+|signals|function|property|import)\b')
QML_HANDLER_CALL = re.compile(r'^(\s*on[A-Z]\w*\s*:\s*)([A-Za-z_][\w.]*\s*\(.*\)\s*;?)\s*$')
RETURN = re.compile(r'\breturn\s+(.+?);?\s*$')
QML_PROPERTY_NUMBER = re.compile(r'^\s*[\w.]+\s*:\s*-?[\d.]+\s*$')


def balanced(code):
    depth = 0
    for c in code:
        depth += c == '('
        depth -= c == ')'
        if depth < 0:
            return False
    return depth == 0


def mutants_of(text, qml, lines_wanted=None):
    """[(line, column, mutator, original, replacement, new line)], 1-based."""
    cpp = not qml
    raw = text.split('\n')
    code = masked_lines(text)
    ops = relational(cpp) + OPERATORS_COMMON
    out = []
    for no, (line, masked) in enumerate(zip(raw, code), start=1):
        if lines_wanted and no not in lines_wanted:
            continue
        bare = masked.strip()
        if not bare or bare.startswith('#') or bare.startswith('import ') or bare.startswith('Q_'):
            continue
        for rx, subs, name in ops:
            for m in rx.finditer(masked):
                for sub in subs:
                    new = line[:m.start()] + sub + line[m.end():]
                    out.append((no, m.start() + 1, name, m.group(0), sub, new))
        if not (qml and QML_PROPERTY_NUMBER.match(masked)):
            for m in NUMBER.finditer(masked):
                lit = m.group(1)
                bumped = str(int(lit) + 1) if lit.isdigit() else repr(float(lit) + 1)
                new = line[:m.start()] + bumped + line[m.end():]
                out.append((no, m.start() + 1, 'NumberLiteral', lit, bumped, new))
        # A call dropped: a whole call statement on one line.
        handler = QML_HANDLER_CALL.match(masked) if qml else None
        if handler and balanced(handler.group(2)):
            start = handler.end(1)
            out.append((no, start + 1, 'BlockStatement', line[start:].strip(), '{}', line[:start] + '{}'))
        else:
            call = CALL_STATEMENT.match(masked)
            if call and not NOT_A_CALL.match(masked) and balanced(call.group(2)) and ' = ' not in call.group(2) \
                    and (qml or call.group(2).rstrip().endswith(';')):
                start = len(call.group(1))
                out.append((no, start + 1, 'BlockStatement', line[start:].strip(), ';' if cpp else '{}',
                            line[:start] + (';' if cpp else '{}')))
        ret = RETURN.search(masked)
        if ret:
            expr = line[ret.start(1):ret.end(1)].strip()
            empty = '{}' if cpp else 'undefined'
            if expr not in ('{}', 'nullptr', 'true', 'false', 'undefined', 'null') and \
                    (cpp and masked.rstrip().endswith(';') or qml):
                new = line[:ret.start(1)] + empty + line[ret.end(1):]
                out.append((no, ret.start(1) + 1, 'ReturnValue', expr, empty, new))
    return out


# ---- which tests reach a file ----

def test_sources():
    return sorted(p for p in (ROOT / 'tests').rglob('*') if p.suffix in ('.cpp', '.h') and 'support' not in p.parts)


def classes_in(path):
    folder = path.relative_to(ROOT / 'tests').parts[0]
    return [f'{folder}.{c}' for c in re.findall(r'^LUMIVANE_TEST\(([A-Za-z0-9_]+)\)', path.read_text(), re.M)]


def header_of(rel):
    p = ROOT / rel
    return rel if p.suffix == '.h' else (str(Path(rel).with_suffix('.h')) if p.with_suffix('.h').exists() else None)


def first_ring(rel):
    p = ROOT / rel
    stem = p.stem
    found = []
    if p.suffix == '.qml':
        text = p.read_text()
        names = set(re.findall(r'objectName\s*:\s*"([^"]+)"', text))
        # The type by name, or one of its objectNames as a string.
        words = [re.compile(r'\b' + re.escape(stem) + r'\b')] + \
                [re.compile(r'"' + re.escape(n) + r'"') for n in sorted(names)]
        for t in test_sources():
            body = t.read_text()
            if any(w.search(body) for w in words):
                found += classes_in(t)
        return found
    header = header_of(rel)
    own = [t for t in test_sources() if t.stem == f'{stem}_test']
    including = []
    if header:
        inc = re.compile(r'#include\s+"(?:[^"]*/)?' + re.escape(Path(header).name) + '"')
        including = [t for t in test_sources() if t not in own and inc.search(t.read_text())]
    for t in own + including:
        found += classes_in(t)
    # A fixture header that includes the file brings the tests that include the fixture.
    for fixture in [t for t in including if t.suffix == '.h']:
        inc = re.compile(r'#include\s+"' + re.escape(fixture.name) + '"')
        for t in test_sources():
            if inc.search(t.read_text()):
                found += classes_in(t)
    return list(dict.fromkeys(found))


def second_ring(rel, build, root):
    """Test classes whose sources include the file's header through any chain
    (from the dependency log of `build`, a build of the checkout `root`)."""
    header = header_of(rel)
    if not header or not (build / '.ninja_deps').exists():
        return []
    out = subprocess.run(['ninja', '-C', str(build), '-t', 'deps'], capture_output=True, text=True).stdout
    target = str((root / header).resolve())
    found = []
    obj = None
    for line in out.split('\n'):
        if line and not line.startswith(' '):
            m = re.match(r'tests/CMakeFiles/tests_\w+\.dir/(.+\.cpp)\.o:', line)
            obj = m.group(1) if m else None
        elif obj and line.strip():
            dep = line.strip()
            path = (build / dep).resolve() if not dep.startswith('/') else Path(dep)
            if str(path) == target:
                found += classes_in(ROOT / 'tests' / obj)
                obj = None
    return list(dict.fromkeys(found))


def targets_of(classes):
    return sorted({'tests_' + c.split('.')[0] for c in classes})


# ---- the copies, one per job ----

def checkout_files():
    out = subprocess.run(['git', 'ls-files', '-co', '--exclude-standard', '-z'], cwd=ROOT,
                         capture_output=True, check=True).stdout
    return [f for f in out.decode().split('\0') if f and not f.startswith('server/') and (ROOT / f).is_file()]


def sync(copy, files):
    """The copy made like the checkout, leaving unchanged files alone (their
    times too, so that the copy's build stays up to date)."""
    wanted = set(files)
    for f in files:
        src, dst = ROOT / f, copy / f
        if not dst.is_file():
            # A new file keeps its time: the compiled QML records its source's
            # time, and the compile cache then serves what the checkout built.
            dst.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(src, dst)
            continue
        data = src.read_bytes()
        if dst.read_bytes() != data:
            # Changed: newer than anything built from it before.
            dst.write_bytes(data)
            shutil.copymode(src, dst)
    for top in copy.iterdir():
        if top.name == 'build':
            continue
        for p in [top] if top.is_file() else list(top.rglob('*')):
            if p.is_file() and p.relative_to(copy).as_posix() not in wanted:
                p.unlink()


def env_for(copy):
    env = dict(os.environ)
    env['CCACHE_BASEDIR'] = str(copy)
    env.pop('LUMIVANE_DATA_DIR', None)
    runtime = env.setdefault('XDG_RUNTIME_DIR', f'/tmp/lumivane-runtime-{os.getuid()}')
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return env


def run(cmd, cwd, env, timeout=None):
    """(status, output); status None when it ran past the timeout (its whole
    process group ended)."""
    p = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         start_new_session=True, text=True, errors='replace')
    try:
        out, _ = p.communicate(timeout=timeout)
        return p.returncode, out
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        return None, out


def build(copy, targets, jobs, folder='build'):
    return run(['nice', 'ninja', '-C', folder, f'-j{jobs}'] + targets, copy, env_for(copy))


def ctest(copy, classes, timeout):
    regex = '^(' + '|'.join(re.escape(c) for c in classes) + ')$'
    return run(['ctest', '--test-dir', 'build', '-R', regex, '--stop-on-failure', '--output-on-failure'],
               copy, env_for(copy), timeout)


# ---- a mutant beside the copy's build, nothing of it rebuilt ----
#
# A .cpp or .qml mutant needs one object: it is compiled with the build's own
# command into a scratch folder and linked ahead of the static libraries into
# each test executable it runs (the library's member of the same name is then
# never pulled in), written beside the real one; the tests run that file with
# ctest's command and environment. The copy's build is never touched, so
# mutants run in parallel on one copy and nothing is rebuilt afterwards.

def ninja_commands(build, target):
    out = subprocess.run(['ninja', '-C', str(build), '-t', 'commands', target], capture_output=True, text=True)
    return out.stdout.strip().split('\n') if out.returncode == 0 else []


def arg_after(args, flag):
    return args[args.index(flag) + 1]


def replaced(args, flag, value):
    i = args.index(flag)
    return args[:i + 1] + [value] + args[i + 2:]


class Scratch:
    """How one file's mutants are built and tested beside `copy`'s build."""

    def __init__(self, copy, build, rel, targets):
        self.copy = copy
        self.build = build
        self.rel = rel
        self.qml = rel.endswith('.qml')
        source = str(copy / rel)
        self.gen = None
        compiled = source
        if self.qml:
            # qmlcachegen's command for the file, then the compile of what it writes.
            for line in ninja_commands(self.build, 'lumivane_ui'):
                if 'qmlcachegen' in line and line.rstrip().endswith(' ' + source):
                    self.gen = shlex.split(line.split(' && ', 2)[-1])
                    break
            if not self.gen:
                raise RuntimeError(f'{rel}: no qmlcachegen command in the build')
            compiled = arg_after(self.gen, '-o')
        entries = json.loads((self.build / 'compile_commands.json').read_text())
        entry = next((e for e in entries if e['file'] == compiled), None)
        if not entry:
            raise RuntimeError(f'{rel}: not compiled in the build')
        self.compile = shlex.split(entry['command'])
        self.obj = arg_after(self.compile, '-o')
        if shutil.which('ccache'):
            self.compile = ['ccache'] + self.compile
        self.links = {}
        for target in targets:
            lines = ninja_commands(self.build, target)
            if not lines or ' -o ' not in lines[-1]:
                raise RuntimeError(f'{target}: no link command in the build')
            args = shlex.split(lines[-1].removeprefix(': && ').removesuffix(' && :'))
            if LLD and '-fuse-ld=lld' not in args:
                args = args[:1] + ['-fuse-ld=lld'] + args[1:]
            self.links[target] = args
        listed = subprocess.run(['ctest', '--test-dir', str(self.build), '--show-only=json-v1'],
                                capture_output=True, text=True).stdout
        self.tests = {t['name']: t for t in json.loads(listed)['tests']}

    def make(self, work, text):
        """Compile the file as `text` in `work`: (True, seconds) or (False, output)."""
        t0 = time.monotonic()
        work.mkdir(parents=True, exist_ok=True)
        src = work / Path(self.rel).name
        src.write_text(text)
        env = env_for(self.copy)
        obj = work / 'mutant.o'
        if self.qml:
            unit = work / 'unit.cpp'
            st, out = run(['nice'] + replaced(self.gen, '-o', str(unit))[:-1] + [str(src)], self.build, env)
            if st != 0:
                return False, out
            args = replaced(replaced(self.compile, '-o', str(obj)), '-c', str(unit))
        else:
            # Quoted includes still find the file's neighbours first.
            args = replaced(replaced(self.compile, '-o', str(obj)), '-c', str(src))
            args = args[:-2] + ['-iquote', str((self.copy / self.rel).parent)] + args[-2:]
        st, out = run(['nice'] + args, self.build, env)
        return (True, time.monotonic() - t0) if st == 0 else (False, out)

    def exe(self, work, target):
        return work / target

    def link(self, work, target):
        args = list(self.links[target])
        # In the object list it takes the original's place; ahead of the
        # libraries otherwise.
        if self.obj in args:
            args[args.index(self.obj)] = str(work / 'mutant.o')
            i = args.index('-o')
            args = args[:i] + ['-o', str(self.exe(work, target))] + args[i + 2:]
        else:
            i = args.index('-o')
            args = args[:i] + ['-o', str(self.exe(work, target)), str(work / 'mutant.o')] + args[i + 2:]
        return run(['nice'] + args, self.build, env_for(self.copy))

    def test(self, cls, exe, timeout):
        """ctest's command for the class with `exe` for its executable (None:
        the build's own); the status, 77 when the class skipped itself."""
        t = self.tests[cls]
        props = {p['name']: p['value'] for p in t.get('properties', [])}
        env = env_for(self.copy)
        env.update(v.split('=', 1) for v in props.get('ENVIRONMENT', []))
        cmd = list(t['command'])
        if exe:
            target = 'tests_' + cls.split('.')[0]
            cmd = [str(exe) if Path(c).name == target else c for c in cmd]
        st, _ = run(cmd, props.get('WORKING_DIRECTORY', str(self.build / 'tests')), env, timeout)
        return st

    def clean(self, work):
        shutil.rmtree(work, ignore_errors=True)


class HeaderScratch:
    """A header's mutants beside the checkout's build, as Scratch does a
    .cpp's: each object of the build that includes the header (its
    dependency log says which) is compiled again with the mutant, found
    first through an overlay of the header's folder, and each class runs in
    an executable of its own linked of its test file, the folder's moc and
    test main and those objects ahead of the libraries (the whole folder's
    objects when that does not link). Nothing is rebuilt in copies of the
    checkout: a mutant costs the files that include the header, those of the
    classes it reaches first compiled first."""

    def __init__(self, copy, build, rel, targets):
        self.copy = copy
        self.build = build
        self.rel = rel
        self.header = (copy / rel).resolve()
        entries = json.loads((build / 'compile_commands.json').read_text())
        self.compiles = {}
        for e in entries:
            args = shlex.split(e['command'])
            self.compiles[arg_after(args, '-o')] = (args, e['file'])
        out = subprocess.run(['ninja', '-C', str(build), '-t', 'deps'], capture_output=True, text=True).stdout
        self.affected = set()
        obj = None
        for line in out.split('\n'):
            if line and not line.startswith(' '):
                obj = line.split(':', 1)[0]
            elif obj and line.strip():
                dep = line.strip()
                if ((build / dep).resolve() if not dep.startswith('/') else Path(dep)) == self.header:
                    self.affected.add(obj)
        self.affected &= set(self.compiles)
        if not self.affected:
            raise RuntimeError(f'{rel}: no object of the build includes it')
        self.links = {}
        for target in targets:
            lines = ninja_commands(build, target)
            if not lines or ' -o ' not in lines[-1]:
                raise RuntimeError(f'{target}: no link command in the build')
            args = shlex.split(lines[-1].removeprefix(': && ').removesuffix(' && :'))
            if LLD and '-fuse-ld=lld' not in args:
                args = args[:1] + ['-fuse-ld=lld'] + args[1:]
            self.links[target] = args
        self.sources = {}
        for t in test_sources():
            for cls in classes_in(t):
                self.sources[cls] = t.relative_to(ROOT / 'tests').as_posix()
        listed = subprocess.run(['ctest', '--test-dir', str(build), '--show-only=json-v1'],
                                capture_output=True, text=True).stdout
        self.tests = {t['name']: t for t in json.loads(listed)['tests']}

    def make(self, work, text):
        """One mutant's state (mutants run at once on one HeaderScratch): its
        folder, its text and the objects compiled with it so far."""
        work.mkdir(parents=True, exist_ok=True)
        return {'work': work, 'text': text, 'made': {}}

    def overlay(self, m, args):
        """The include flags that find the mutant first, and the folder's
        copies: for each include folder holding the header, a copy of the
        header's folder at the same place under an overlay of its own."""
        roots = []
        for i, a in enumerate(args):
            d = a[2:] if a.startswith('-I') and len(a) > 2 else (args[i + 1] if a in ('-I', '-isystem', '-iquote') else None)
            if d:
                roots.append(Path(d).resolve())
        flags, copies = [], []
        folder = self.header.parent
        for root in dict.fromkeys(roots):
            if root != folder and root not in folder.parents:
                continue
            top = m['work'] / 'overlay' / hashlib.sha1(str(root).encode()).hexdigest()[:10]
            dst = top / folder.relative_to(root)
            if not dst.exists():
                dst.mkdir(parents=True)
                for f in folder.iterdir():
                    if f.is_file():
                        shutil.copy2(f, dst / f.name)
                (dst / self.header.name).write_text(m['text'])
            flags += ['-iquote', str(top), '-I', str(top)]
            copies.append(dst)
        return flags, copies

    def compiled(self, m, obj):
        """The object compiled with the mutant: (path, None) or (None, output)."""
        if obj in m['made']:
            return m['made'][obj], None
        args, source = self.compiles[obj]
        out = m['work'] / 'objects' / (obj.replace('/', '_'))
        out.parent.mkdir(parents=True, exist_ok=True)
        args = replaced(list(args), '-o', str(out))
        flags, copies = self.overlay(m, args)
        src = Path(source)
        if src.parent == self.header.parent:
            # A neighbour finds the header beside it first: compiled from the
            # folder's copy (the overlay's, made for this), which holds the mutant.
            if not copies:
                top = m['work'] / 'overlay' / 'beside'
                top.mkdir(parents=True, exist_ok=True)
                for f in src.parent.iterdir():
                    if f.is_file() and not (top / f.name).exists():
                        shutil.copy2(f, top / f.name)
                (top / self.header.name).write_text(m['text'])
                copies = [top]
            args = replaced(args, '-c', str(copies[0] / src.name))
            flags += ['-iquote', str(src.parent)]
        args = args[:1] + flags + args[1:]
        if shutil.which('ccache'):
            args = ['ccache'] + args
        st, output = run(['nice'] + args, self.build, env_for(self.copy))
        if st != 0:
            return None, output
        m['made'][obj] = str(out)
        return str(out), None

    def exe(self, work, target):
        return work / target

    def link_class(self, m, cls):
        """An executable running the class with the mutant: (path, None), or
        (None, why) when it does not compile or link."""
        target = 'tests_' + cls.split('.')[0]
        args = list(self.links[target])
        i = args.index('-o')
        objects = [a for a in args[:i] if a.endswith('.o')]
        own = f'tests/CMakeFiles/{target}.dir/{self.sources.get(cls, "")}.o'
        libs = ' '.join(a for a in args[i + 2:] if a.endswith('.a'))
        # The library objects that include the header, for the libraries it links.
        extra = []
        for o in sorted(self.affected):
            lib = re.search(r'(?:^|/)CMakeFiles/(\w+)\.dir/', o)
            if o not in objects and lib and re.search(r'(?:^|[ /])lib' + re.escape(lib.group(1)) + r'\.a\b', libs):
                extra.append(o)
        for whole in (False, True):
            keep = objects if whole else [o for o in objects if o == own or o.endswith(('/testmain.cpp.o', 'mocs_compilation.cpp.o'))]
            if not whole and own not in objects:
                continue
            mine = []
            for o in keep:
                if o in self.affected:
                    path, err = self.compiled(m, o)
                    if err is not None:
                        return None, err
                    mine.append(path)
                else:
                    mine.append(o)
            ahead = []
            for o in extra:
                path, err = self.compiled(m, o)
                if err is not None:
                    return None, err
                ahead.append(path)
            exe = m['work'] / f'{target}-{"all" if whole else cls.split(".")[-1]}'
            cmd = [a for a in args[:i] if not a.endswith('.o')] + mine + ahead + ['-o', str(exe)] + args[i + 2:]
            st, out = run(['nice'] + cmd, self.build, env_for(self.copy))
            if st == 0:
                return exe, None
        return None, out

    test = Scratch.test

    def clean(self, work):
        shutil.rmtree(work, ignore_errors=True)


# ---- the run ----

def changed_files():
    out = subprocess.run(['git', 'diff', '--name-only', 'main', '--'], cwd=ROOT, capture_output=True, text=True).stdout
    new = subprocess.run(['git', 'ls-files', '-o', '--exclude-standard'], cwd=ROOT, capture_output=True, text=True).stdout
    return sorted({f for f in (out + new).split() if f.startswith('src/') and f.endswith(SOURCE_SUFFIXES)})


def say(*a, **kw):
    print(*a, flush=True, **kw)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[1], usage=__doc__.split('\n')[0])
    ap.add_argument('files', nargs='*')
    ap.add_argument('--list', action='store_true', help='show the files and their tests, run nothing')
    ap.add_argument('--tests', help='ctest names (a regex) to run instead of the rings')
    ap.add_argument('--first-ring', action='store_true', help='no second ring for the survivors')
    ap.add_argument('--jobs', type=int, default=int(os.environ.get('LUMIVANE_MUTATE_JOBS', '3')))
    a = ap.parse_args()

    plan = {}
    for arg in a.files or changed_files():
        m = re.match(r'^(.*?)(?::(\d+)-(\d+))?$', arg)
        rel = os.path.relpath(Path(m.group(1)).resolve(), ROOT)
        if not rel.endswith(SOURCE_SUFFIXES) or not (ROOT / rel).is_file() or rel.startswith('..'):
            say(f'{rel}: not a .cpp, .h or .qml file of the checkout', file=sys.stderr)
            return 2
        lines = plan.setdefault(rel, set())
        if m.group(2):
            lines.update(range(int(m.group(2)), int(m.group(3)) + 1))
        else:
            lines.add(0)  # the whole file
    if not plan:
        say('no .cpp, .h or .qml file under src/ changed against main: name the files', file=sys.stderr)
        return 2

    store = Path(os.environ.get('LUMIVANE_MUTATE_DIR', Path.home() / '.cache' / 'lumivane-mutate-cpp'))
    store = store / hashlib.sha1(str(ROOT).encode()).hexdigest()[:12]
    copies = [store / f'job{i + 1}' for i in range(max(1, a.jobs))]
    # The checkout's own build (dev.sh's BUILD_DIR) serves the .cpp and .qml
    # files' mutants and says which test sources include what.
    own = ROOT / os.environ.get('BUILD_DIR', 'build')
    # A header's mutants go beside the checkout's build too when it has one
    # (HeaderScratch); copies of the checkout only without it.
    headers = any(rel.endswith('.h') for rel in plan) and not (own / 'compile_commands.json').exists()
    if not headers and not (own / 'build.ninja').exists():
        say(f'no build in {own}: ./dev.sh build first (BUILD_DIR names another folder)', file=sys.stderr)
        return 2
    reference = own if (own / 'build.ninja').exists() else copies[0] / 'build'
    have_build = (reference / 'build.ninja').exists()
    deps = (own, ROOT) if (own / '.ninja_deps').exists() else (copies[0] / 'build', copies[0])

    def named(build):
        listed = subprocess.run(['ctest', '--test-dir', str(build), '-N'], capture_output=True, text=True).stdout
        return [n for n in re.findall(r'Test\s+#\d+: (\S+)', listed) if re.search(a.tests, n)
                and n.split('.')[0] not in ('server', 'docs', 'tools', 'bench', 'checkout', 'fuzz')]

    rings = {}
    for rel in plan:
        if a.tests:
            rings[rel] = (named(reference) if have_build else [], [])
            continue
        one = first_ring(rel)
        two = [c for c in second_ring(rel, *deps) if c not in one]
        rings[rel] = (one, [] if a.first_ring else two)
    for rel, (one, two) in rings.items():
        if a.tests and not have_build:
            say(f'{rel}: the classes {a.tests} names, once a copy is configured')
        else:
            say(f'{rel}: {" ".join(one) or "no test names it"}' + (f'; then {" ".join(two)}' if two else ''))
    if a.list:
        return 0

    files = checkout_files()
    started = time.monotonic()
    store.mkdir(parents=True, exist_ok=True)
    # One run at a time in a checkout's copies.
    lock = open(store / '.lock', 'w')
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB if headers else fcntl.LOCK_SH)
    except BlockingIOError:
        say(f'another run uses {store}: waiting for it')
        fcntl.flock(lock, fcntl.LOCK_EX)

    def prepare(copy):
        (copy / 'build').mkdir(parents=True, exist_ok=True)
        sync(copy, files)
        if not (copy / 'build' / 'build.ninja').exists():
            st, out = run(['cmake', '-S', '.', '-B', 'build'] + CONFIGURE, copy, env_for(copy))
            if st != 0:
                return out
        return None

    # A header's mutant changes every file that includes it: those rebuild
    # with ninja in copies of their own, one per job.
    if headers:
        say(f'\npreparing {len(copies)} copies in {store}')
        with ThreadPoolExecutor(len(copies)) as pool:
            for copy, err in zip(copies, pool.map(prepare, copies)):
                if err:
                    say(f'{copy}: configure failed\n{err[-3000:]}')
                    return 1

    said = []
    status = 0
    cpus = os.cpu_count() or 2
    held = None
    for rel, wanted in plan.items():
        if held:
            held.close()
        one, two = rings[rel]
        if a.tests and not have_build:
            one = named(reference)
        if not one and not two:
            said.append(f'{rel}: no test reaches it (name some with --tests)')
            continue
        original = (ROOT / rel).read_text()
        mutants = mutants_of(original, rel.endswith('.qml'), None if 0 in wanted else wanted)
        targets = targets_of(one + two)
        say(f'\n{rel}: {len(mutants)} mutants against {" ".join(one)}' + (f'; then {" ".join(two)}' if two else ''))
        fast = not rel.endswith('.h')
        beside = fast or not headers
        # The build as the checkout is (for a header without a build, every copy's); its tests must pass.
        t0 = time.monotonic()
        if beside:
            # dev.sh's lock, shared: no build of the folder changes the
            # libraries under the run, while other runs may share it.
            held = open(own / '.build.lock', 'a')
            fcntl.flock(held, fcntl.LOCK_SH)
            results = [build(ROOT, targets, cpus, str(own))]
        else:
            with ThreadPoolExecutor(len(copies)) as pool:
                results = list(pool.map(lambda c: build(c, targets, max(1, cpus // len(copies))), copies))
        bad = [out for st, out in results if st != 0]
        if bad:
            said.append(f'{rel}: the build fails as it is')
            say(bad[0][-3000:])
            status = 1
            continue
        say(f'  built in {time.monotonic() - t0:.0f} s')
        try:
            scratch = (Scratch if fast else HeaderScratch)(ROOT, own, rel, targets) if beside else None
        except RuntimeError as e:
            said.append(str(e))
            status = 1
            continue
        # One class at a time, the quick ones first, each timed: a mutant
        # whose class runs far past its own time has hung it (caught).
        bounds = {}
        failed = None
        skipped = []
        for cls in one + two:
            t0 = time.monotonic()
            if beside:
                st, out = scratch.test(cls, None, None), f'{cls} failed'
            else:
                st, out = ctest(copies[0], [cls], None)
            if st == 77:
                skipped.append(cls)
                continue
            if st != 0:
                failed = out
                break
            bounds[cls] = 60 + 5 * (time.monotonic() - t0)
        if failed is not None:
            said.append(f'{rel}: its tests fail as they are')
            say(failed[-3000:])
            status = 1
            continue
        # The file's own test first (written for it, it catches most), then
        # the quickest: under the time bound every mutant meets at least that.
        its_own = {c for t in test_sources() if t.stem == f'{Path(rel).stem}_test' for c in classes_in(t)}
        one = sorted((c for c in one if c in bounds), key=lambda c: (c not in its_own, bounds[c]))
        two = sorted((c for c in two if c in bounds), key=lambda c: bounds[c])
        say(f'  its tests pass as they are: ' + ', '.join(f'{c} {(bounds[c] - 60) / 5:.1f} s' for c in one + two)
            + (f' ({", ".join(skipped)} skipped here)' if skipped else ''))
        results = {}
        counts = {'caught': 0, 'survived': 0, 'not compiled': 0, 'unfinished': 0}
        by = time.monotonic() + MINUTES * 60
        classes = one + two

        def past(k):
            return k > 0 and time.monotonic() > by

        def tested(cls, exe):
            st = scratch.test(cls, exe, bounds[cls])
            if st is None:
                # Slow rather than hung when the load grew since the class was
                # timed: the class as it is, timed now, gives the bound again.
                t0 = time.monotonic()
                if scratch.test(cls, None, 4 * bounds[cls]) is not None and 60 + 5 * (time.monotonic() - t0) > bounds[cls]:
                    st = scratch.test(cls, exe, 60 + 5 * (time.monotonic() - t0))
            return st

        def caught(cls, st):
            return f'caught by {cls}' if st is not None else f'caught by {cls} (timed out)'
        spent = {'compile': 0.0, 'link': 0.0, 'tests': 0.0}
        slots = [f'w{os.getpid()}-{i + 1}' for i in range(max(1, a.jobs))] if beside else list(copies)

        def mutated(index):
            no, col, name, old, new, line = mutants[index]
            text = original.split('\n')
            text[no - 1] = line
            return '\n'.join(text)

        def try_fast(index):
            work = store / 'scratch' / slots.pop()
            try:
                ok, info = scratch.make(work, mutated(index))
                if not ok:
                    return 'not compiled'
                spent['compile'] += info
                linked = set()
                for k, cls in enumerate(classes):
                    if past(k):
                        return f'unfinished after {k} of {len(classes)} classes'
                    target = 'tests_' + cls.split('.')[0]
                    t0 = time.monotonic()
                    if target not in linked:
                        st, out = scratch.link(work, target)
                        if st != 0:
                            return 'not compiled'
                        linked.add(target)
                    t1 = time.monotonic()
                    spent['link'] += t1 - t0
                    st = tested(cls, scratch.exe(work, target))
                    spent['tests'] += time.monotonic() - t1
                    if st not in (0, 77):
                        return caught(cls, st)
                return 'survived'
            finally:
                scratch.clean(work)
                slots.append(work.name)

        def try_header(index):
            work = store / 'scratch' / slots.pop()
            try:
                mutant = scratch.make(work, mutated(index))
                for k, cls in enumerate(classes):
                    if past(k):
                        return f'unfinished after {k} of {len(classes)} classes'
                    t0 = time.monotonic()
                    exe, _ = scratch.link_class(mutant, cls)
                    if exe is None:
                        return 'not compiled'
                    t1 = time.monotonic()
                    spent['compile'] += t1 - t0
                    st = tested(cls, exe)
                    spent['tests'] += time.monotonic() - t1
                    if st not in (0, 77):
                        return caught(cls, st)
                return 'survived'
            finally:
                scratch.clean(work)
                slots.append(work.name)

        def try_slow(index):
            copy = slots.pop()
            try:
                target = copy / rel
                target.write_text(mutated(index))
                try:
                    st, _ = build(copy, targets, max(1, cpus // len(copies)))
                    if st != 0:
                        return 'not compiled'
                    for k, cls in enumerate(classes):
                        if past(k):
                            return f'unfinished after {k} of {len(classes)} classes'
                        st, _ = ctest(copy, [cls], bounds[cls])
                        if st != 0:
                            return caught(cls, st)
                    return 'survived'
                finally:
                    target.write_text(original)
            finally:
                slots.append(copy)

        t0 = time.monotonic()
        with ThreadPoolExecutor(len(slots)) as pool:
            tried = try_fast if fast else try_header if beside else try_slow
            for index, verdict in zip(range(len(mutants)), pool.map(tried, range(len(mutants)))):
                no, col, name, old, new, _ = mutants[index]
                results[index] = verdict
                counts['caught' if verdict.startswith('caught') else 'unfinished' if verdict.startswith('unfinished') else verdict] += 1
                say(f'  {index + 1}/{len(mutants)} {rel}:{no}:{col}  {name}  {old!s} → {new or "(nothing)"}: {verdict}')
        took = time.monotonic() - t0
        if not beside:
            # Each copy back as the checkout is, built, so the next run starts from it.
            with ThreadPoolExecutor(len(copies)) as pool:
                list(pool.map(lambda c: build(c, targets, max(1, cpus // len(copies))), copies))
        survivors = [i for i, v in results.items() if v == 'survived' or v.startswith('unfinished')]
        made = len(mutants) - counts['not compiled']
        said.append(f'{rel}: {len(survivors)} of {made} mutants survived'
                    f' ({counts["not compiled"]} more did not compile; {took / 60:.1f} min'
                    + (f'; a mutant took {spent["compile"] / max(1, made):.1f} s to compile, then'
                       f' {spent["link"] / max(1, made):.1f} s linking and {spent["tests"] / max(1, made):.1f} s'
                       f' testing, on {len(slots)} at once' if beside else '') + ')'
                    + (f'; {counts["unfinished"]} of them let through by the classes tried within'
                       f' {MINUTES:g} min (LUMIVANE_MUTATE_MINUTES), the rest not tried: "unfinished"' if counts['unfinished'] else '')
                    + (':' if survivors else ''))
        cut = lambda s: (s if len(s) <= 90 else s[:87] + '…')
        for i in survivors:
            no, col, name, old, new, _ = mutants[i]
            how = f' ({results[i]})' if results[i] != 'survived' else ''
            said.append(f'  {rel}:{no}:{col}  {name}{how}\n    {cut(old)}\n    → {cut(new) or "(nothing)"}')
    if held:
        held.close()
    say(f'\n{chr(10).join(said)}')
    say(f'(all in {(time.monotonic() - started) / 60:.1f} min)')
    return status


if __name__ == '__main__':
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)

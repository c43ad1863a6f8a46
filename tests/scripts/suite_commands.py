#!/usr/bin/env python3
"""Lists the programs that the project's shell scripts and tests start.

Usage: suite_commands.py FILE...  prints "word<TAB>file:line" for every word
that stands where a shell runs a command (and the first item of a Python
subprocess list), less the shell's own words and the functions the files
define. Whether a word is a program on PATH is left to the caller.

Reads shell as the scripts here are written: the command texts inside
$( ), backticks and `sh -c`/`bash -c` strings are read as commands too;
other quoted texts, here-documents and comments are not.
"""
import re
import sys

# Words the shell itself knows (bash's and dash's builtins and keywords).
SHELL_WORDS = set("""
! [[ ]] { } case do done elif else esac fi for function if in select then time until while
. : [ alias bg bind break builtin caller cd command compgen complete compopt continue declare
dirs disown echo enable eval exec exit export false fc fg getopts hash help history jobs kill
let local logout mapfile popd printf pushd pwd read readarray readonly return set shift shopt
source suspend test times trap true type typeset ulimit umask unalias unset wait
""".split())

# Programs that run the command given after their own options and values:
# wrapper -> how many plain words (values) come before that command.
WRAPPERS = {
    "timeout": 1, "flock": 1, "chrt": 1, "nice": 0, "nohup": 0, "setsid": 0, "env": 0,
    "exec": 0, "command": 0, "sudo": 0, "xargs": 0, "stdbuf": 0, "ionice": 0,
    "dbus-run-session": 0, "unshare": 0, "runuser": 0, "xvfb-run": 0, "taskset": 1,
    "time": 0, "!": 0, "chroot": 1, "strace": 0, "valgrind": 0,
}
# Options of those wrappers that take a value.
VALUE_OPTIONS = {"-k", "-s", "-n", "-u", "-g", "-c", "-w", "-E", "-o", "-i", "-e", "-p",
                 "--signal", "--kill-after", "--chdir", "--user", "--group", "-C",
                 "--propagation"}

OPERATORS = re.compile(r"\|\||&&|;;|[;|&(){}]|\bthen\b|\bdo\b|\belse\b|\belif\b|\bif\b|"
                       r"\bwhile\b|\buntil\b|\btime\b")
PLAIN_WORD = re.compile(r"^(?!\d+$)[A-Za-z0-9][A-Za-z0-9._+-]*$")
ASSIGNMENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=")
FUNCTION = re.compile(r"^\s*(?:function\s+)?([A-Za-z_][A-Za-z0-9_:.-]*)\s*\(\)\s*\{?")
# A case arm's pattern at the start of a line: "  4k)", "  --with-tests)".
CASE_PATTERN = re.compile(r"^\s*\(?[^\s()=$]+(\s*\|\s*[^\s()=$]+)*\)(?=\s|$)")
HEREDOC = re.compile(r"<<-?\s*(['\"]?)([A-Za-z_][A-Za-z0-9_]*)\1")


def logical_lines(text):
    """Lines with continuations joined and here-document bodies left out."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        number = i + 1
        line = lines[i]
        while i + 1 < len(lines) and (line.endswith("\\") or open_array(line) or
                                      open_quote(line)):
            i += 1
            if line.endswith("\\"):
                line = line[:-1] + " " + lines[i]
            elif open_quote(line):
                line += "\n" + lines[i]
            else:
                line += " " + strip_comment(lines[i])
        i += 1
        line = CASE_PATTERN.sub("", line)
        for match in HEREDOC.finditer(strip_comment(line)):
            end = match.group(2)
            while i < len(lines) and lines[i].strip("\t") != end:
                i += 1
            i += 1
        yield number, line


def open_quote(line):
    """True for a line that ends inside a quoted text."""
    quote = None
    escaped = False
    for i, c in enumerate(line):
        if escaped:
            escaped = False
        elif quote:
            if c == quote:
                quote = None
            elif c == "\\" and quote == '"':
                escaped = True
        elif c == "\\":
            escaped = True
        elif c in "'\"":
            quote = c
        elif c == "#" and (i == 0 or line[i - 1] in " \t;|&("):
            return False
    return quote is not None


def open_array(line):
    """True for a line that begins an array it does not close."""
    text = strip_comment(line)
    at = text.find("=(")
    return at >= 0 and text.count("(", at) > text.count(")", at)


def strip_comment(line):
    """The line without its comment: a # that starts a word outside quotes."""
    quote = None
    for i, c in enumerate(line):
        if quote:
            if c == quote:
                quote = None
            elif c == "\\" and quote == '"':
                continue
        elif c in "'\"":
            quote = c
        elif c == "#" and (i == 0 or line[i - 1] in " \t;|&("):
            return line[:i]
    return line


def end_of_single(line, i):
    """Index just past the single-quoted text that starts at i."""
    k = line.find("'", i + 1)
    return len(line) if k < 0 else k + 1


def end_of_double(line, i):
    """Index just past the double-quoted text that starts at i."""
    j = i + 1
    while j < len(line):
        c = line[j]
        if c == "\\":
            j += 2
        elif line.startswith("$(", j):
            j = closing(line, j + 1, "(", ")")
        elif c == "`":
            j = line.find("`", j + 1) + 1 or len(line)
        elif c == '"':
            return j + 1
        else:
            j += 1
    return len(line)


def closing(line, i, opener, closer):
    """Index just past the `closer` that matches the `opener` at i (as if
    one stood just past the end of an unclosed text)."""
    depth = 0
    j = i
    while j < len(line):
        c = line[j]
        if c == "\\":
            j += 2
        elif c == "'":
            j = end_of_single(line, j)
        elif c == '"':
            j = end_of_double(line, j)
        elif line.startswith(opener, j):
            depth += 1
            j += len(opener)
        elif line.startswith(closer, j):
            depth -= 1
            j += len(closer)
            if depth == 0:
                return j
        else:
            j += 1
    return len(line) + 1  # unclosed: everything to the end is inside


def substitutions_in_double(body):
    """The command texts of the $( ) and backticks in a double-quoted text."""
    inner = []
    j = 0
    while j < len(body):
        if body[j] == "\\":
            j += 2
        elif body.startswith("$((", j):
            j = closing(body, j + 1, "(", ")")
        elif body.startswith("$(", j):
            k = closing(body, j + 1, "(", ")")
            inner.append(body[j + 2:k - 1])
            j = k
        elif body[j] == "`":
            k = body.find("`", j + 1)
            k = len(body) if k < 0 else k
            inner.append(body[j + 1:k])
            j = k + 1
        else:
            j += 1
    return inner


def split_substitutions(line):
    """The line with each quoted text, $( ), backtick, [[ ]] and $(( ))
    replaced by a placeholder word, and the command texts taken out of
    them (a -c, trap or eval string is one)."""
    inner = []
    out = []
    i = 0
    n = len(line)
    while i < n:
        c = line[i]
        if c == "\\":
            out.append("E")
            i += 2
        elif line.startswith("${", i):  # a parameter's value
            i = closing(line, i + 1, "{", "}")
            out.append("X")
        elif line.startswith("=(", i):
            # An array: words kept for later (package names, a command
            # line to run), each of which may be a program.
            j = closing(line, i + 1, "(", ")")
            body, _ = split_substitutions(line[i + 2:j - 1])
            inner.extend("A " + w for w in body.split())
            out.append("=X")
            i = j
        elif line.startswith("$((", i):
            i = closing(line, i + 1, "(", ")")
            out.append("X")
        elif line.startswith("((", i):  # arithmetic as a command
            i = closing(line, i, "(", ")")
            out.append(" X ")
        elif line.startswith("$(", i):
            j = closing(line, i + 1, "(", ")")
            inner.append(line[i + 2:j - 1])
            out.append("X")
            i = j
        elif line.startswith("[[", i):
            j = closing(line, i, "[[", "]]")
            inner.extend(substitutions_in_double(line[i + 2:j - 2]))
            out.append(" X ")
            i = j
        elif c == "`":
            j = line.find("`", i + 1)
            j = n if j < 0 else j
            inner.append(line[i + 1:j])
            out.append("X")
            i = j + 1
        elif c in "'\"":
            j = end_of_single(line, i) if c == "'" else end_of_double(line, i)
            body = line[i + 1:j - 1]
            if re.search(r"(^|\s)(-c|trap|eval)\s*$", "".join(out)[-6:]):
                inner.append(body)
            elif c == '"':
                inner.extend(substitutions_in_double(body))
            out.append("Q")
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out), inner


def command_words(text, functions):
    """The words in command position in a piece of shell text."""
    flat, inner = split_substitutions(text)
    found = []
    for piece in inner:
        found.extend(command_words(piece, functions))
    for segment in OPERATORS.split(flat):
        words = [w for w in segment.split() if not re.match(r"^\d*[<>]", w)]
        found.extend(segment_commands(words, functions))
    return found


def segment_commands(words, functions):
    found = []
    k = 0
    while k < len(words) and ASSIGNMENT.match(words[k]):
        k += 1
    if k >= len(words):
        return found
    word = words[k]
    found.append(word)
    if word in WRAPPERS:
        rest = words[k + 1:]
        values = WRAPPERS[word]
        j = 0
        while j < len(rest):
            w = rest[j]
            if w == "--":
                j += 1
                break
            if w.startswith("-"):
                j += 2 if w in VALUE_OPTIONS else 1
            elif ASSIGNMENT.match(w):
                j += 1
            elif values:
                values -= 1
                j += 1
            else:
                break
        found.extend(segment_commands(rest[j:], functions))
    elif word in functions:
        # A function of ours that runs the command it is given (wait_for 5
        # xdotool ..., as_session wtype ...): its first plain word that is
        # not a number may be a program.
        for w in words[k + 1:]:
            if w in ("A", "E", "Q", "X") or w.startswith("-") or re.match(r"^[\d.]+$", w):
                continue
            if PLAIN_WORD.match(w):
                found.append(("arg", w))
            break
    return found


PYTHON_RUN = re.compile(r"subprocess\.\w+\(\s*\[\s*['\"]([^'\"]+)['\"]")


def main(paths):
    functions = {"A", "E", "Q", "X"}
    sources = {}
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            sources[path] = f.read()
        if not path.endswith(".py"):
            for line in sources[path].split("\n"):
                m = FUNCTION.match(line)
                if m:
                    functions.add(m.group(1))
    seen = set()
    for path, text in sources.items():
        if path.endswith(".py"):
            for number, line in enumerate(text.split("\n"), 1):
                for m in PYTHON_RUN.finditer(line):
                    report(m.group(1), path, number, seen)
            continue
        for number, line in logical_lines(text):
            for word in command_words(strip_comment(line), functions):
                is_argument = isinstance(word, tuple)
                if is_argument:
                    word = word[1]
                if not PLAIN_WORD.match(word) or word in SHELL_WORDS or word in functions:
                    continue
                # An argument counts only as something a program may be
                # (the caller checks PATH): mark it.
                report(word, path, number, seen, "?" if is_argument else "")


def report(word, path, number, seen, mark=""):
    key = (word, path, mark)
    if key in seen:
        return
    seen.add(key)
    print("%s%s\t%s:%d" % (mark, word, path, number))


if __name__ == "__main__":
    main(sys.argv[1:])

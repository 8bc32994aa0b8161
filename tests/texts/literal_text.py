#!/usr/bin/env python3
"""Finds tool tips and labels that may show text from outside as rich text.

Qt shows a tool tip, and a label left at its automatic format, as rich text as soon as the text looks like
markup, and rich text loads the images it names: a selection holding <img src="/some/fifo"> froze the whole
program on hover. So text reaches a tool tip or a rich label only through ui::literalToolTip (or the escapes
it is made of), and every label that shows outside text is set to Qt::PlainText. This scan holds the sources
to that:

- a tool tip (setToolTip, setTabToolTip, Qt::ToolTipRole data, QToolTip::showText) takes our own literal
  text, text that passed the helper, or a tool tip read back from what already holds one;
- a label (QLabel or a class made from it) is set to Qt::PlainText, or takes only such text; a class made
  from QLabel sets itself to plain text in its constructor;
- a receiver set to Qt::RichText or Qt::AutoText takes only such text in setText and setInformativeText.

Menus, tab bars and buttons have a markup of their own: "&" marks the next letter as the item's shortcut
(a space named "R&D" would show as "RD" and answer Alt+D), and in a menu a tab starts the shortcut column.
So the title of a menu item, of a menu, of a tab takes our own literal text or text that passed
ui::literalMenuText, and the title of a button, a check box or a radio button (made with it, set on it, or
added to a message box or button box) our own literal text or text that passed ui::literalButtonText; both
show it as written.

A name is followed to what the same file assigns to it (or, when the file assigns nothing, to what the other
sources assign to it: a constant, a member); a parameter, a field of a record or a call of our own is not
followed and must pass the helper where it is shown. EXEMPT lists the few places that cannot be proven here,
with the reason.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import source_tree  # noqa: E402

SOURCE_SUFFIXES = (".cpp", ".h")

# (file, a piece of the flagged call, reason)
EXEMPT = [
    ("src/app/shell/AppDelegate.cpp", "statusItem_->setToolTip(",
     "the tray item's own setter, which shows its text literally (TrayStatusItem::setToolTip)"),
    ("src/app/shell/AppDelegateHotKey.cpp", "statusItem_->setToolTip(",
     "the tray item's own setter, which shows its text literally (TrayStatusItem::setToolTip)"),
    ("src/app/shell/views/MainMenuBar.cpp", "addMenu(description.title)",
     "the main menu's own titles with their shortcut letters (ApplicationMainMenu)"),
    ("src/app/shell/views/MainMenuBar.cpp", "addAction(entry.title)",
     "the main menu's own titles with their shortcut letters (ApplicationMainMenu)"),
    ("src/app/shell/views/TrayStatusItem.cpp", "menu_.addAction(title)",
     "the status menu's own titles, listed in its constructor"),
    ("src/app/assistwindow/views/AssistChoiceSheet.cpp", "addButton(buttons[i].title",
     "its one caller's own titles, Search this and Cancel (AssistWindowController::showClarificationOptions)"),
    ("src/app/assistwindow/views/AssistFooterArea.cpp", "closeButton_->setText(controls.closeTitle)",
     "the footer's own Close and Cancel (AssistWindowController::footerButtons)"),
]

# Calls whose result is literal whatever they are given: as a tool tip, as a title of a menu or a tab.
LITERAL_CALLS = re.compile(r"^(?:(?:quenmar::)?ui::)?literalToolTip$|^Qt::convertFromPlainText$|"
                           r"^QString::number$")
MENU_LITERAL_CALLS = re.compile(r"^(?:(?:quenmar::)?ui::)?literalMenuText$|^QString::number$")
BUTTON_LITERAL_CALLS = re.compile(r"^(?:(?:quenmar::)?ui::)?literal(?:Button|Menu)Text$|^QString::number$")
# Qt's buttons that draw their title with its shortcut letter; classes of the sources made from them count too.
BUTTON_CLASSES = ["QPushButton", "QCheckBox", "QRadioButton", "QToolButton", "QCommandLinkButton"]
# Calls that make a text out of texts: literal when every argument is.
TEXT_CALLS = re.compile(r"^(QStringLiteral|QLatin1String|QLatin1StringView|QLatin1Char|QChar|QString|"
                        r"QString::fromUtf8|QString::fromLatin1|tr|QObject::tr)$")
# Methods that keep a text literal when the text and their arguments are.
KEEPING_METHODS = {"arg", "replace", "trimmed", "simplified", "left", "right", "mid", "chopped", "repeated",
                   "leftJustified", "rightJustified"}
# Methods whose result is literal whatever they are called on.
LITERAL_METHODS = {"toHtmlEscaped", "toolTip"}


class Rules:
    """What makes a text literal where it is shown."""

    def __init__(self, calls, methods):
        self.calls = calls
        self.methods = methods


TOOL_TIP = Rules(LITERAL_CALLS, LITERAL_METHODS)
MENU = Rules(MENU_LITERAL_CALLS, set())
BUTTON = Rules(BUTTON_LITERAL_CALLS, set())

IDENTIFIER = re.compile(r"^(?:this->)?(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)$")
STRING = re.compile(r'^(?:(?:u8|u|U|L)?R?"[S\n]*"\s*)+(?:_s|_L1|_qs)?$')
NUMBER = re.compile(r"^[0-9][\w.']*$")
CHARACTER = re.compile(r"^'[^']{1,10}'$")
EMPTY = {"", "{}", "QString()", "QString{}", "std::nullopt"}


MASK_START = re.compile(r"//|/\*|['\"]")


def mask(text):
    """The text with comments blanked and string contents replaced by S, offsets and lines unchanged."""
    out = list(text)
    i, n = 0, len(text)
    while True:
        found = MASK_START.search(text, i)
        if not found:
            break
        i = found.start()
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out[i:end] = " " * (end - i)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out[i:end] = ["\n" if ch == "\n" else " " for ch in text[i:end]]
            i = end
        elif c == "'" and re.search(r"(?<![\w'])[0-9][\w']*$", text[max(0, i - 40):i]):
            i += 1  # a digit separator, as in 1'000
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        else:
            if text[max(0, i - 1):i] == "R":
                open_paren = text.index("(", i)
                delimiter = text[i + 1:open_paren]
                close = text.index(")" + delimiter + '"', open_paren)
                start, end = i + 1, close + len(delimiter) + 1
            else:
                j = i + 1
                while j < n and text[j] != '"':
                    j += 2 if text[j] == "\\" else 1
                start, end = i + 1, j
            out[start:end] = ["\n" if ch == "\n" else "S" for ch in text[start:end]]
            i = end + 1
    return "".join(out)


def closing(code, start):
    """The index of the bracket closing the one at `start`."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    depth = []
    for i in range(start, len(code)):
        c = code[i]
        if c in pairs:
            depth.append(pairs[c])
        elif c in ")]}":
            if not depth or depth.pop() != c:
                return -1
            if not depth:
                return i
    return -1


def split_top(expr, separator):
    """Splits at `separator` where it stands outside brackets."""
    parts, depth, last = [], 0, 0
    i = 0
    while i < len(expr):
        c = expr[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0 and expr.startswith(separator, i):
            parts.append(expr[last:i])
            last = i + len(separator)
            i = last
            continue
        i += 1
    parts.append(expr[last:])
    return parts


def ternary(expr):
    """(condition, then, else) of a conditional at the top level, or None."""
    depth = 0
    for i, c in enumerate(expr):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "?" and depth == 0:
            rest = expr[i + 1:]
            inner, d = 0, 0
            for j, r in enumerate(rest):
                if r in "([{":
                    d += 1
                elif r in ")]}":
                    d -= 1
                elif d == 0 and r == "?":
                    inner += 1
                elif d == 0 and r == ":" and rest[j - 1:j] != ":" and rest[j + 1:j + 2] != ":":
                    if inner == 0:
                        return expr[:i], rest[:j], rest[j + 1:]
                    inner -= 1
            return None
    return None


def strip_parens(expr):
    expr = expr.strip()
    while expr.startswith("(") and closing(expr, 0) == len(expr) - 1:
        expr = expr[1:-1].strip()
    return expr


# A parameter's name in a declaration: "(const QString& text," or ", QString *text)".
PARAMETER = re.compile(r"[(,]\s*(?:const\s+)?[\w:<>]+(?:\s*[&*]+\s*|\s+)([A-Za-z_]\w*)\s*(?=[,)=])")
# The variable of a range loop, which holds whatever the range holds: "for (const QString& name : names)".
RANGE_VARIABLE = re.compile(r"\bfor\s*\(\s*(?:const\s+)?[\w:<>]+(?:\s*[&*]+\s*|\s+)([A-Za-z_]\w*)\s*:(?!:)")


# Where a function's or a lambda's parameter list may open: "name(", "Class::name(", "name = [&](".
CALLABLE = re.compile(r"(?:\b([A-Za-z_]\w*)\s*=\s*\[[^\]]*\]|(?<![\w.>])(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*))\s*\(")
# What stands between a definition's parameter list and its body.
BODY_AFTER = re.compile(r"\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:mutable\s*)?"
                        r"(?:->\s*[\w:<>*&\s]+?)?\{")
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof"}


class Scope:
    """Where a name stands for a parameter or a range loop's variable: from its declaration to the end of the
    function's or the loop's body."""

    def __init__(self, name, start, end, **facts):
        self.name, self.start, self.end = name, start, end
        self.__dict__.update(facts)


class Source:
    def __init__(self, path, text, sources):
        self.path = path
        self.text = text
        self.code = mask(text)
        self.sources = sources  # all of them, for names this file does not assign
        # Names this file takes as parameters (of functions or lambdas) anywhere, and variables of range
        # loops: where no scope of its own tells what one holds, it is not known.
        self.parameters = set(PARAMETER.findall(self.code))
        self.range_variables = set(RANGE_VARIABLE.findall(self.code))
        self._scopes = None

    def scopes(self):
        if self._scopes is None:
            self._scopes = self.parameter_scopes() + self.range_scopes()
        return self._scopes

    def parameter_scopes(self):
        """The parameters of the functions and lambdas defined here. Those of a lambda, and of a function
        that is no class's and that the file's header does not declare, hold what the calls here give them;
        any other function may be called from elsewhere."""
        scopes = []
        header = os.path.splitext(self.path)[0] + ".h"
        declared = [s for s in self.sources if s.path == header]
        for m in CALLABLE.finditer(self.code):
            name = m.group(1) or m.group(2)
            if name in NOT_FUNCTIONS:
                continue
            close = closing(self.code, m.end() - 1)
            body = BODY_AFTER.match(self.code, close + 1) if close > 0 else None
            if not body:
                continue
            end = closing(self.code, body.end() - 1)
            local = m.group(1) is not None or not (self.path.endswith(".h") or "::" in m.group(0) or any(
                re.search(r"\b" + re.escape(name) + r"\s*\(", h.code) for h in declared))
            for index, parameter in enumerate(split_top(self.code[m.end():close], ",")):
                found = PARAMETER.match("(" + parameter + ")")
                if found:
                    scopes.append(Scope(found.group(1), m.end(), end if end > 0 else len(self.code),
                                        function=name, index=index, definition=m.start(), local=local))
        return scopes

    def range_scopes(self):
        scopes = []
        for m in RANGE_VARIABLE.finditer(self.code):
            close = closing(self.code, self.code.index("(", m.start()))
            if close < 0:
                continue
            after = re.compile(r"\s*\{").match(self.code, close + 1)
            end = closing(self.code, after.end() - 1) if after else self.code.find(";", close)
            scopes.append(Scope(m.group(1), m.start(), end if end > 0 else len(self.code),
                                range=self.code[m.end():close], range_at=m.end()))
        return scopes

    def scope_of(self, name, at):
        """The innermost scope where `name` declared as a parameter or a loop's variable holds at `at`."""
        if at is None:
            return None
        around = [s for s in self.scopes() if s.name == name and s.start <= at <= s.end]
        return max(around, key=lambda s: s.start) if around else None

    def scope_passes(self, scope, seen, rules):
        seen = seen | {scope.name}
        if hasattr(scope, "range"):
            # A loop over a braced list holds its items; over anything else, what is not known here.
            items = scope.range.strip()
            if not (items.startswith("{") and closing(items, 0) == len(items) - 1):
                return False
            return all(self.passes(item, seen, rules, scope.range_at) for item in split_top(items[1:-1], ",")
                       if item.strip())
        if not scope.local:
            return False
        calls = 0
        for call in re.finditer(r"(?<![\w.>:])" + re.escape(scope.function) + r"\s*\(", self.code):
            if call.start() <= scope.definition <= call.end():
                continue
            end = closing(self.code, call.end() - 1)
            arguments = [a.strip() for a in split_top(self.code[call.end():end], ",")] if end > 0 else []
            if any(PARAMETER.match("(" + a + ")") for a in arguments):
                continue  # a declaration, not a call
            calls += 1
            if scope.index >= len(arguments) or not self.passes(arguments[scope.index], seen, rules,
                                                                call.start()):
                return False
        return calls > 0

    def line(self, offset):
        return self.code.count("\n", 0, offset) + 1

    def original(self, start, end):
        return " ".join(self.text[start:end].split())

    def passes(self, expr, seen=frozenset(), rules=TOOL_TIP, at=None):
        """Whether `expr`, standing at offset `at` of the file, shows literally under `rules`."""
        expr = strip_parens(expr)
        if expr in EMPTY or STRING.match(expr) or NUMBER.match(expr) or CHARACTER.match(expr):
            return True
        choice = ternary(expr)
        if choice:
            return self.passes(choice[1], seen, rules, at) and self.passes(choice[2], seen, rules, at)
        pieces = split_top(expr, "+")
        if len(pieces) > 1:
            return all(self.passes(p, seen, rules, at) for p in pieces if p.strip())
        if expr.startswith("*"):
            return self.passes(expr[1:], seen, rules, at)
        if expr.endswith(")"):
            return self.call_passes(expr, seen, rules, at)
        match = IDENTIFIER.match(expr)
        if match:
            return self.name_passes(match.group(1), seen, rules, at)
        return False

    def call_passes(self, expr, seen, rules, at):
        # The opening bracket of the last call.
        depth = 0
        for start in range(len(expr) - 1, -1, -1):
            depth += {")": 1, "(": -1}.get(expr[start], 0)
            if depth == 0:
                break
        arguments = [a for a in split_top(expr[start + 1:-1], ",") if a.strip()]
        callee = expr[:start].rstrip()
        method = re.search(r"(\.|->)\s*([A-Za-z_]\w*)$", callee)
        if method:
            base, name = callee[:method.start()], method.group(2)
            if name in rules.methods:
                return True
            if name in KEEPING_METHODS:
                return self.passes(base, seen, rules, at) and all(
                    self.passes(a, seen, rules, at) for a in arguments if name in ("arg", "replace"))
            return False
        callee = re.sub(r"\s+", "", callee)
        if rules.calls.match(callee):
            return True
        if TEXT_CALLS.match(callee):
            return all(self.passes(a, seen, rules, at) for a in arguments)
        return False

    def name_passes(self, name, seen, rules, at):
        if name in seen:
            return True  # what else is assigned to it decides
        scope = self.scope_of(name, at)
        if scope:
            return self.scope_passes(scope, seen, rules)
        if name in self.parameters or name in self.range_variables:
            return False
        seen = seen | {name}
        definitions = [(self, value) for value in self.definitions(name)]
        if not definitions:
            # A constant or a member assigned elsewhere: what every other file assigns to the name decides.
            definitions = [(source, value) for source in self.sources for value in source.definitions(name)]
        return bool(definitions) and all(source.passes(value, seen, rules, offset)
                                         for source, (value, offset) in definitions)

    def definitions(self, name):
        """(value, offset) of what this file assigns to `name`, appends to it or initialises it with."""
        values = []
        for m in re.finditer(r"\b" + re.escape(name) + r"\s*(\+?=(?!=)|\{|\()", self.code):
            before = self.code[:m.start()].rstrip()
            if m.group(1) != "{" and m.group(1) != "(":
                if before.endswith((".", "->")) and not before.endswith("this->"):
                    continue
                end = self.code.find(";", m.end())
                values.append((self.code[m.end():end], m.end()))
                continue
            # Initialised in braces or brackets: a declaration (a type before the name) or a member
            # initialiser (after ":" or ","); otherwise it is a call.
            if not (re.search(r"(QString|QLatin1String|auto)\s*[&*]?$", before) or
                    (before.endswith((":", ",")) and not before.endswith("::"))):
                continue
            end = closing(self.code, m.end() - 1)
            if end > 0:
                values.append((self.code[m.end():end], m.end()))
        return values

    def calls(self, pattern):
        """(offset, arguments, whole call) of each call matching `pattern` (a regex ending at the bracket)."""
        for m in re.finditer(pattern, self.code):
            start = m.end() - 1
            end = closing(self.code, start)
            if end < 0:
                continue
            arguments = split_top(self.code[start + 1:end], ",")
            yield m, [a.strip() for a in arguments], (m.start(), end + 1)


def button_classes(sources):
    """Qt's buttons that draw their title, and every class made from one of them in the sources."""
    bases = {}
    for source in sources:
        for m in re.finditer(r"\bclass\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:[\w:]+::)?(\w+)", source.code):
            bases[m.group(1)] = m.group(2)
    classes = list(BUTTON_CLASSES)
    changed = True
    while changed:
        changed = False
        for name, base in bases.items():
            if base in classes and name not in classes:
                classes.append(name)
                changed = True
    return classes


def label_classes(sources):
    """{class name: plain} for QLabel and every class made from it in the sources."""
    bases = {}
    for source in sources:
        for m in re.finditer(r"\bclass\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:[\w:]+::)?(\w+)", source.code):
            bases[m.group(1)] = (m.group(2), source)
    classes = {"QLabel": False}
    changed = True
    while changed:
        changed = False
        for name, (base, source) in bases.items():
            if base in classes and name not in classes:
                classes[name] = classes[base] or sets_itself_plain(name, source, sources)
                changed = True
    return classes, {name: source for name, (base, source) in bases.items() if name in classes}


def sets_itself_plain(name, header, sources):
    """Whether a constructor of class `name` sets the label to plain text."""
    pattern = re.compile(r"\b" + name + r"::" + name + r"\s*\(|(?<![:~\w])" + name + r"\s*\(")
    for source in [header] + [s for s in sources if s is not header]:
        for m in pattern.finditer(source.code):
            close = closing(source.code, m.end() - 1)
            if close < 0:
                continue
            body = source.code.find("{", close)
            semicolon = source.code.find(";", close)
            if body < 0 or (0 <= semicolon < body):
                continue
            end = closing(source.code, body)
            if re.search(r"setTextFormat\s*\(\s*Qt::PlainText\s*\)", source.code[body:end]):
                return True
    return False


def scan_source(source, classes, buttons=BUTTON_CLASSES):
    hits = []

    def check(text, span, what, rules=TOOL_TIP):
        if not source.passes(text, rules=rules, at=span[0]):
            # Shown with its receiver ("status_->setToolTip(...)").
            receiver = re.search(r"[\w.>-]*$", source.code[max(0, span[0] - 80):span[0]]).group(0)
            call = source.original(span[0] - len(receiver), span[1])
            for path, piece, _ in EXEMPT:
                if path == source.path and piece in call:
                    return
            hits.append((source.path, source.line(span[0]), what, call))

    # Tool tips.
    for m, arguments, span in source.calls(r"\b(setToolTip|setTabToolTip|setItemToolTip)\s*\("):
        text = arguments[-1]
        if re.match(r"^(const\s+)?QString\s*&?\s*\w*$", text):
            continue  # a declaration of our own setter
        check(text, span, "tool tip")
    for m, arguments, span in source.calls(r"\bQToolTip::showText\s*\("):
        if len(arguments) > 1:
            check(arguments[1], span, "tool tip")
    for m, arguments, span in source.calls(r"\b(setData|setItemData)\s*\("):
        if "Qt::ToolTipRole" in arguments and len(arguments) > 1:
            check(arguments[1], span, "tool tip")
    # A model's answer for the tool tip role.
    for m in re.finditer(r"Qt::ToolTipRole\s*\)?\s*:?\s*\{?\s*return\s+([^;]+);", source.code):
        check(m.group(1), (m.start(1), m.end(1)), "tool tip")

    # Labels made here with Qt's automatic format.
    for name, plain in classes.items():
        if plain:
            continue
        for m in re.finditer(r"\bnew\s+" + name + r"\b\s*(\(|\{)?", source.code):
            # Where it is kept: "label = new QLabel" or, in a constructor's list, "label_(new QLabel".
            before = source.code[max(0, m.start() - 200):m.start()].rstrip()
            variable = re.search(r"(\w+)\s*=$|[:,]\s*(\w+)\s*[({]$", before)
            variable = (variable.group(1) or variable.group(2)) if variable else None
            plain = r"\s*(->|\.)\s*setTextFormat\s*\(\s*Qt::PlainText\s*\)"
            if variable and re.search(r"\b" + variable + plain, source.code):
                continue
            if m.group(1):
                end = closing(source.code, m.end() - 1)
                arguments = [a.strip() for a in split_top(source.code[m.end():end], ",")]
                text = arguments[0] if arguments and arguments[0] else None
                if text and len(arguments) == 1 and is_parent(text, source):
                    text = None
                if text is not None:
                    check(text, (m.start(), end + 1), "label")
            if variable:
                for _, arguments, span in source.calls(r"\b" + variable + r"\s*(->|\.)\s*setText\s*\("):
                    check(arguments[0], span, "label")

    # Receivers made rich on purpose.
    for m in re.finditer(r"setTextFormat\s*\(\s*Qt::(RichText|AutoText)\s*\)", source.code):
        receiver = re.search(r"(\w+)\s*(?:->|\.)\s*$", source.code[max(0, m.start() - 80):m.start()])
        receiver = receiver.group(1) if receiver else None
        prefix = (r"\b" + receiver + r"\s*(?:->|\.)\s*") if receiver else r"(?<![\w.>])"
        for _, arguments, span in source.calls(prefix + r"(?:setText|setInformativeText)\s*\("):
            check(arguments[0], span, "rich text")

    # Titles of menu items, menus and tabs.
    def receiver(span):
        found = re.search(r"(\w+)\s*(?:->|\.)\s*$", source.code[max(0, span[0] - 80):span[0]])
        return found.group(1) if found else None

    for m, arguments, span in source.calls(r"\b(addAction|addMenu)\s*\("):
        texts = [a for a in arguments if a and not looks_like_icon(a)]
        if not texts or holds(source, texts[0], r"\w*(?:Action|Menu)"):
            continue  # an action or a menu made elsewhere
        check(texts[0], span, "menu title", MENU)
    for m, arguments, span in source.calls(r"\bnew\s+QAction\s*\("):
        texts = [a for a in arguments if a and not looks_like_icon(a)]
        if len(texts) > 1 or (texts and not is_parent(texts[0], source)):
            check(texts[0], span, "menu title", MENU)
    for m, arguments, span in source.calls(r"\b(setTitle|setText)\s*\("):
        kind = r"\w*Menu" if m.group(1) == "setTitle" else r"Q\w*Action"
        name = receiver(span)
        if name and holds(source, name, kind):
            check(arguments[-1], span, "menu title", MENU)
    for m, arguments, span in source.calls(r"\b(setTabText|insertTab|addTab)\s*\("):
        name = receiver(span)
        if name and holds(source, name, r"\w*Tab(?:Bar|Widget)"):
            check(arguments[-1], span, "tab title", MENU)

    # Titles of buttons, check boxes and radio buttons: made with one, set on one (held as one, or cast to
    # one), or added to a message box or a button box with its role.
    button_kind = "|".join(buttons)
    for m, arguments, span in source.calls(r"\bnew\s+(?:" + button_kind + r")\s*[({]"):
        texts = [a for a in arguments if a and not looks_like_icon(a)]
        if texts and not (len(texts) == 1 and is_parent(texts[0], source)):
            check(texts[0], span, "button title", BUTTON)
    for m, arguments, span in source.calls(r"\bsetText\s*\("):
        name = receiver(span)
        before = source.code[max(0, span[0] - 120):span[0]]
        cast = re.search(r"cast\s*<\s*(?:const\s+)?(?:" + button_kind + r"|QAbstractButton)\s*\*\s*>\s*"
                         r"\([^()]*\)\s*->\s*$", before)
        if cast or (name and holds(source, name, button_kind + "|QAbstractButton", near=True)):
            check(arguments[-1], span, "button title", BUTTON)
    for m, arguments, span in source.calls(r"\baddButton\s*\("):
        if len(arguments) == 2 and re.search(r"[Rr]ole", arguments[1]):
            check(arguments[0], span, "button title", BUTTON)

    return hits


def looks_like_icon(argument):
    return re.search(r"[Ii]con\b|[Ii]con\(|QPixmap", argument) is not None


def holds(source, name, kind, near=False):
    """Whether `name` is declared as a pointer to (or made as) a class named by `kind`: in any source, or
    with `near` (a name as common as "result" or "box"), in this file or its header."""
    literal = name
    name = re.escape(name)
    pattern = re.compile(r"\b(?:" + kind + r")\s*\*\s*(?:const\s+)?" + name + r"\b|\b" + name +
                         r"\s*(?:=|\(|\{)\s*new\s+(?:" + kind + r")\b|\b" + name +
                         r"\s*=\s*[\w.>-]*\baddMenu\s*\(")
    header = os.path.splitext(source.path)[0] + ".h"
    others = [s for s in source.sources if s.path == header] if near else source.sources
    # Only a source that holds the name at all can declare it: the pattern is searched in those alone.
    return any(pattern.search(other.code) for other in [source] + others if literal in other.code)


def is_parent(argument, source):
    """Whether the only argument of a label's constructor is its parent rather than its text."""
    if argument in ("this", "nullptr", "parent") or argument.endswith("->viewport()"):
        return True
    name = IDENTIFIER.match(argument)
    if not name:
        return False
    name = re.escape(name.group(1))
    return re.search(r"\*\s*" + name + r"\b(?!\s*\()|\b" + name + r"\s*=\s*new\b", source.code) is not None


def label_class_hits(classes, places):
    hits = []
    for name, plain in sorted(classes.items()):
        if plain or name == "QLabel":
            continue
        source = places[name]
        offset = re.search(r"\bclass\s+" + name + r"\b", source.code).start()
        hits.append((source.path, source.line(offset), "label class",
                     f"{name} keeps Qt's automatic rich text: set Qt::PlainText in its constructor"))
    return hits


def scan(root):
    """Returns [(path, line, what, call)] for every place that may show outside text as rich text."""
    sources = []
    for path, text in source_tree.read_sources(root, SOURCE_SUFFIXES):
        sources.append(Source(path, text, sources))
    classes, places = label_classes(sources)
    buttons = button_classes(sources)
    hits = label_class_hits(classes, places)
    for source in sources:
        hits.extend(scan_source(source, classes, buttons))
    return sorted(hits)


def main():
    return source_tree.run(__doc__, scan,
                           "{count} tool tips, labels or titles may show outside text as markup; pass the "
                           "text through ui::literalToolTip or, for a menu or a tab, ui::literalMenuText "
                           "and for a button ui::literalButtonText "
                           "(app/ui/LiteralText.h), or set the label to Qt::PlainText.")


if __name__ == "__main__":
    sys.exit(main())

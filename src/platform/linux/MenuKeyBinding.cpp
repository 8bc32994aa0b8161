/*
 * Turns the text of a menu item's key binding into a MenuShortcut, or nothing when it is no
 * single-key shortcut. parseMenuKeyBinding picks the parser by the notation; both parsers strip
 * modifiers from the front, collect them through apply, and leave the remaining text to finish,
 * which decides whether it is one key.
 */
#include "platform/linux/MenuKeyBinding.h"

#include <QStringList>

namespace quenmar::platform {
namespace {

enum class Modifier { none, command, shift, option, control };

Modifier modifierNamed(QStringView name) {
    const QString n = name.toString().toLower();
    if (n == QLatin1String("primary") || n == QLatin1String("control") || n == QLatin1String("ctrl") ||
        n == QLatin1String("ctl")) {
        return Modifier::command;
    }
    if (n == QLatin1String("shift") || n == QLatin1String("shft")) return Modifier::shift;
    if (n == QLatin1String("alt") || n == QLatin1String("mod1")) return Modifier::option;
    // The Ctrl names already stand for command, so these take the control flag and remain distinct
    // from it.
    if (n == QLatin1String("super") || n == QLatin1String("meta") || n == QLatin1String("hyper") ||
        n == QLatin1String("mod4")) {
        return Modifier::control;
    }
    return Modifier::none;
}

std::optional<MenuShortcut> finish(const QString& key, bool command, std::int64_t modifiers) {
    // One character, or one outside the basic plane held as a surrogate pair; named keys such as
    // "F5" or "Delete" and an empty rest give nothing.
    if (key.size() != 1 && !(key.size() == 2 && key[0].isHighSurrogate())) return std::nullopt;
    // Command is the implied modifier, so its absence is what gets flagged: "<Alt>f" gives Option
    // and NoCommand, "<Primary>f" no flags at all.
    if (!command) modifiers |= menumodifier::NoCommand;
    return MenuShortcut{key.toUpper(), modifiers};
}

bool apply(Modifier m, bool& command, std::int64_t& modifiers) {
    switch (m) {
        case Modifier::command:
            command = true;
            return true;
        case Modifier::shift:
            modifiers |= menumodifier::Shift;
            return true;
        case Modifier::option:
            modifiers |= menumodifier::Option;
            return true;
        case Modifier::control:
            modifiers |= menumodifier::Control;
            return true;
        case Modifier::none:
            return false;
    }
    return false;
}

// "<Primary><Shift>f"
std::optional<MenuShortcut> parseAccelerator(QStringView accel) {
    bool command = false;
    std::int64_t modifiers = 0;
    qsizetype i = 0;
    while (i < accel.size() && accel[i] == QLatin1Char('<')) {
        const qsizetype close = accel.indexOf(QLatin1Char('>'), i);
        if (close < 0) return std::nullopt;
        const Modifier m = modifierNamed(accel.mid(i + 1, close - i - 1));
        // "release" is accepted without adding a modifier; another unknown name rejects the whole
        // binding rather than yield a shortcut with a modifier missing.
        if (!apply(m, command, modifiers) && accel.mid(i + 1, close - i - 1).compare(u"release") != 0) {
            return std::nullopt;
        }
        i = close + 1;
    }
    return finish(accel.mid(i).toString(), command, modifiers);
}

// "Ctrl+Shift+F", "Ctrl++"
std::optional<MenuShortcut> parsePlusSeparated(QStringView binding) {
    // Only the first key of a multi-key sequence ("Ctrl+K, Ctrl+C") would be pressed first: not a plain
    // shortcut.
    if (binding.contains(QLatin1String(", "))) return std::nullopt;
    bool command = false;
    std::int64_t modifiers = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype plus = binding.indexOf(QLatin1Char('+'), start);
        if (plus <= start) break;  // no more "Modifier+" prefixes (a leading '+' is the key itself)
        // An unknown prefix stays in the rest, which finish then refuses as too long. In "Ctrl++"
        // the first plus ends "Ctrl", the second sits at `start` and is the key.
        if (!apply(modifierNamed(binding.mid(start, plus - start)), command, modifiers)) break;
        start = plus + 1;
    }
    return finish(binding.mid(start).toString(), command, modifiers);
}

}  // namespace

std::optional<MenuShortcut> parseMenuKeyBinding(QStringView binding) {
    if (binding.contains(QLatin1Char(';'))) {
        const QList<QStringView> parts = binding.split(QLatin1Char(';'));
        // Only the third field holds the accelerator; without one there is no shortcut, even if
        // earlier fields are filled.
        if (parts.size() < 3 || parts[2].isEmpty()) return std::nullopt;
        return parseAccelerator(parts[2]);
    }
    if (binding.isEmpty()) return std::nullopt;
    if (binding.startsWith(QLatin1Char('<'))) return parseAccelerator(binding);
    return parsePlusSeparated(binding);
}

}  // namespace quenmar::platform

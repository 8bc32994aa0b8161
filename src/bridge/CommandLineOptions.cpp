#include "bridge/CommandLineOptions.h"

#include <QRegularExpression>

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace quenmar::bridge::CommandLineOptions {

namespace {

const QString kPrompt = QStringLiteral("--prompt");
const QString kJson = QStringLiteral("--json");
const QString kDelay = QStringLiteral("--delay");
const QString kBefore = QStringLiteral("--before-chars");
const QString kAfter = QStringLiteral("--after-chars");
const QString kReplacement = QStringLiteral("--replacement");
constexpr std::int64_t kDefaultLimit = 500;
constexpr std::int64_t kMaximumLimit = 10000;
constexpr double kMaximumDelay = 60;

// Built out of line: GCC 12 otherwise warns that the variant's parts may be uninitialized when it is
// moved straight into the result.
[[gnu::noinline]] BridgeResult<BridgeCommand> succeed(const BridgeCommand& command) {
    return command;
}

BridgeResult<BridgeCommand> fail(const QString& message) {
    return unexpected(BridgeError::invalidArguments(message));
}

// A floating-point number in the C locale's notation (decimal or hexadecimal), nothing before or after it.
// The process locale may use another decimal separator, so the C locale is named explicitly.
std::optional<double> parseSeconds(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    const char first = bytes.front();
    if (first == ' ' || first == '\t' || first == '\n' || first == '\v' || first == '\f' || first == '\r') {
        return std::nullopt;
    }
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    if (end != bytes.constData() + bytes.size()) return std::nullopt;
    return value;
}

BridgeResult<std::int64_t> parseLimit(const QString& value, const QString& option) {
    static const QRegularExpression integer(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    const QString message = option + QStringLiteral(" must be between 0 and 10000.");
    if (!integer.match(value).hasMatch()) return unexpected(BridgeError::invalidArguments(message));
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok, 10);
    if (!ok || number < 0 || number > kMaximumLimit)
        return unexpected(BridgeError::invalidArguments(message));
    return std::int64_t(number);
}

}  // namespace

BridgeResult<BridgeCommand> parse(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments.first() == QStringLiteral("-h") ||
        arguments.first() == QStringLiteral("--help")) {
        return succeed(HelpCommand{});
    }
    const QString& word = arguments.first();
    bool prompt = false;
    bool json = false;
    double delay = 0;
    std::int64_t beforeLimit = kDefaultLimit;
    std::int64_t afterLimit = kDefaultLimit;
    std::optional<QString> replacement;

    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == kPrompt) {
            prompt = true;
        } else if (argument == kJson) {
            json = true;
        } else if (argument == kDelay || argument == kBefore || argument == kAfter ||
                   argument == kReplacement) {
            if (i + 1 >= arguments.size()) return fail(argument + QStringLiteral(" requires a value."));
            const QString& value = arguments[++i];
            if (argument == kDelay) {
                const auto seconds = parseSeconds(value);
                if (!seconds || !std::isfinite(*seconds) || !(*seconds >= 0 && *seconds <= kMaximumDelay)) {
                    return fail(QStringLiteral("--delay must be between 0 and 60 seconds."));
                }
                delay = *seconds;
            } else if (argument == kBefore || argument == kAfter) {
                const auto limit = parseLimit(value, argument);
                if (!limit) return unexpected(limit.error());
                (argument == kBefore ? beforeLimit : afterLimit) = *limit;
            } else {
                replacement = value;
            }
        } else {
            return fail(QStringLiteral("Unknown option \"") + argument + QStringLiteral("\"."));
        }
    }

    const bool defaultLimits = beforeLimit == kDefaultLimit && afterLimit == kDefaultLimit;
    if (word == QStringLiteral("permission-status")) {
        if (json || delay != 0 || !defaultLimits || replacement) {
            return fail(QStringLiteral("permission-status only accepts --prompt."));
        }
        return succeed(PermissionStatusCommand{prompt});
    }
    if (word == QStringLiteral("read-selection")) {
        if (prompt || replacement) return fail(QStringLiteral("read-selection does not accept that option."));
        return succeed(ReadSelectionCommand{delay, beforeLimit, afterLimit, json});
    }
    if (word == QStringLiteral("replace-selection")) {
        if (prompt || json) return fail(QStringLiteral("replace-selection does not accept that option."));
        return succeed(ReplaceSelectionCommand{delay, replacement, beforeLimit, afterLimit});
    }
    if (word == QStringLiteral("replace-selection-request")) {
        if (prompt || json || replacement) {
            return fail(QStringLiteral("replace-selection-request accepts context limits and --delay only."));
        }
        return succeed(ReplaceSelectionRequestCommand{delay, beforeLimit, afterLimit});
    }
    if (word == QStringLiteral("diagnose-selection")) {
        if (prompt || json || !defaultLimits || replacement) {
            return fail(QStringLiteral("diagnose-selection only accepts --delay."));
        }
        return succeed(DiagnoseSelectionCommand{delay});
    }
    if (word == QStringLiteral("compatibility-check")) {
        if (prompt || json || !defaultLimits || replacement) {
            return fail(QStringLiteral("compatibility-check only accepts --delay."));
        }
        return succeed(CompatibilityCheckCommand{delay});
    }
    return fail(QStringLiteral("Unknown command \"") + word + QStringLiteral("\"."));
}

QString usageText() {
    return QStringLiteral(
        "Quenmar macOS Accessibility bridge\n"
        "\n"
        "Usage:\n"
        "  quenmar-macos-bridge permission-status [--prompt]\n"
        "  quenmar-macos-bridge read-selection [--delay <seconds>] [--json]\n"
        "  quenmar-macos-bridge replace-selection [--replacement <text>] [--delay <seconds>]\n"
        "  quenmar-macos-bridge replace-selection-request [--delay <seconds>]\n"
        "  quenmar-macos-bridge diagnose-selection [--delay <seconds>]\n"
        "  quenmar-macos-bridge compatibility-check [--delay <seconds>]\n"
        "\n"
        "Options:\n"
        "  --delay <seconds>          Wait before accessing the focused application\n"
        "  --before-chars <number>    Context before selection (default: 500)\n"
        "  --after-chars <number>     Context after selection (default: 500)\n"
        "  --json                     Emit structured selection data\n"
        "  --prompt                   Switch this desktop's accessibility on\n"
        "  --replacement <text>       Replacement text; reads UTF-8 stdin when omitted\n"
        "  -h, --help                 Show this help\n"
        "\n"
        "The --delay option lets you invoke the bridge in a terminal and switch to the\n"
        "target application before the accessibility operation runs.");
}

}  // namespace quenmar::bridge::CommandLineOptions

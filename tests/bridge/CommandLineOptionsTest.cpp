/*
 * Runs the command-line parser over a table of argument lists and compares the usage text with a
 * fixed copy. Each table row pairs its arguments with the command or the failure message it must
 * produce, and one loop handles both kinds, so a new rule of the grammar needs only a new row.
 * Failed rows are identified by a printed form of their arguments. The usage test checks the whole
 * text first, then single lines by index, so a changed line count affects several of its checks.
 * Both tests call the parser class through static functions and share no state.
 */
#include "bridge/CommandLineOptions.h"

#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::bridge;

namespace {

// One row of the table. The alternative held by the variant decides how the row is checked: a
// command means parsing must succeed with an equal command, a string literal means it must fail
// with exactly that message.
struct ParseCase {
    // The program name is left out, so element 0 is the command word or a help option. An empty
    // list stands for a run without arguments, which the table expects to give help.
    QStringList arguments;
    std::variant<BridgeCommand, const char*> expected;  // a command, or the failure message
};

// Joins the arguments with bars inside brackets, which keeps stray blanks and empty arguments
// visible. For example, "read-selection", "--delay", " 1" prints as [read-selection|--delay| 1],
// and an empty last argument leaves a bar just before the closing bracket.
QString describe(const QStringList& arguments) {
    return QLatin1Char('[') + arguments.join(QLatin1Char('|')) + QLatin1Char(']');
}

// Several rows pin down how checks interact. An option counts as unsuitable for a command by its
// value, not its presence: permission-status takes "--before-chars 500 --delay 0" because these
// equal the defaults, yet refuses "--delay 1". A repeated option keeps its last value, so delays 1
// and 2 give 2. An option that needs a value takes the next argument whatever it looks like, so
// "--replacement --json" yields the text "--json", while "--delay --json" fails the range check
// instead of reporting a missing value.
TEST(CommandLineOptions, ParsesEveryCaseOfTheGrammar) {
    // Rows are parsed independently, so their order has no effect on the results. Number rows mark
    // the edges of the ranges: 60 passes and 60.01 fails for a delay, 10000 passes and 10001 fails
    // for a context limit. Delays also accept exponent and hexadecimal forms, so "1e1" is 10 and
    // "0x1p3" is 1 times 2 to the power 3, which is 8. Context limits accept a sign but no decimal
    // point, so "+42" is 42 and "5.0" fails.
    const ParseCase cases[] = {
        // Help.
        {{}, HelpCommand{}},
        {{"-h"}, HelpCommand{}},
        {{"--help"}, HelpCommand{}},
        {{"--help", "read-selection", "--bogus"}, HelpCommand{}},
        {{"help"}, "Unknown command \"help\"."},
        {{"read-selection", "--help"}, "Unknown option \"--help\"."},
        {{"read-selection", "-h"}, "Unknown option \"-h\"."},
        // The first argument is always the command word.
        {{"--json", "read-selection"}, "Unknown option \"read-selection\"."},
        {{"frobnicate", "--json"}, "Unknown command \"frobnicate\"."},
        {{"frobnicate", "--bogus"}, "Unknown option \"--bogus\"."},
        {{"frobnicate", "--delay", "99"}, "--delay must be between 0 and 60 seconds."},
        // Defaults and each command.
        {{"permission-status"}, PermissionStatusCommand{false}},
        {{"permission-status", "--prompt"}, PermissionStatusCommand{true}},
        {{"permission-status", "--before-chars", "500", "--delay", "0"}, PermissionStatusCommand{false}},
        {{"permission-status", "--delay", "1"}, "permission-status only accepts --prompt."},
        {{"permission-status", "--json"}, "permission-status only accepts --prompt."},
        {{"permission-status", "--replacement", "x"}, "permission-status only accepts --prompt."},
        {{"read-selection"}, ReadSelectionCommand{0, 500, 500, false}},
        {{"read-selection", "--delay", "1", "--delay", "2", "--json", "--json"},
         ReadSelectionCommand{2, 500, 500, true}},
        {{"read-selection", "--before-chars", "10000", "--after-chars", "0"},
         ReadSelectionCommand{0, 10000, 0, false}},
        {{"read-selection", "--prompt"}, "read-selection does not accept that option."},
        {{"read-selection", "--replacement", "x"}, "read-selection does not accept that option."},
        {{"replace-selection"}, ReplaceSelectionCommand{0, std::nullopt, 500, 500}},
        {{"replace-selection", "--replacement", "--json"},
         ReplaceSelectionCommand{0, QStringLiteral("--json"), 500, 500}},
        {{"replace-selection", "--replacement", ""}, ReplaceSelectionCommand{0, QString(), 500, 500}},
        {{"replace-selection", "--json"}, "replace-selection does not accept that option."},
        {{"replace-selection", "--prompt"}, "replace-selection does not accept that option."},
        {{"replace-selection-request", "--before-chars", "100", "--after-chars", "0"},
         ReplaceSelectionRequestCommand{0, 100, 0}},
        {{"replace-selection-request", "--replacement", "x"},
         "replace-selection-request accepts context limits and --delay only."},
        {{"replace-selection-request", "--json"},
         "replace-selection-request accepts context limits and --delay only."},
        {{"diagnose-selection", "--delay", "2.5"}, DiagnoseSelectionCommand{2.5}},
        {{"diagnose-selection", "--before-chars", "499"}, "diagnose-selection only accepts --delay."},
        {{"compatibility-check"}, CompatibilityCheckCommand{0}},
        {{"compatibility-check", "--after-chars", "1"}, "compatibility-check only accepts --delay."},
        {{"compatibility-check", "--prompt"}, "compatibility-check only accepts --delay."},
        // Missing values.
        {{"read-selection", "--delay"}, "--delay requires a value."},
        {{"read-selection", "--after-chars"}, "--after-chars requires a value."},
        {{"read-selection", "--before-chars"}, "--before-chars requires a value."},
        {{"replace-selection", "--replacement"}, "--replacement requires a value."},
        // Delays.
        {{"read-selection", "--delay", "60"}, ReadSelectionCommand{60, 500, 500, false}},
        {{"read-selection", "--delay", "0"}, ReadSelectionCommand{0, 500, 500, false}},
        {{"read-selection", "--delay", "1e1"}, ReadSelectionCommand{10, 500, 500, false}},
        {{"read-selection", "--delay", "0x1p3"}, ReadSelectionCommand{8, 500, 500, false}},
        {{"read-selection", "--delay", "+2.5"}, ReadSelectionCommand{2.5, 500, 500, false}},
        {{"read-selection", "--delay", "60.01"}, "--delay must be between 0 and 60 seconds."},
        {{"read-selection", "--delay", "-1"}, "--delay must be between 0 and 60 seconds."},
        {{"read-selection", "--delay", "abc"}, "--delay must be between 0 and 60 seconds."},
        {{"read-selection", "--delay", "nan"}, "--delay must be between 0 and 60 seconds."},
        {{"read-selection", "--delay", "inf"}, "--delay must be between 0 and 60 seconds."},
        {{"read-selection", "--delay", " 1"}, "--delay must be between 0 and 60 seconds."},
        {{"read-selection", "--delay", "1 "}, "--delay must be between 0 and 60 seconds."},
        {{"read-selection", "--delay", ""}, "--delay must be between 0 and 60 seconds."},
        {{"read-selection", "--delay", "1,5"}, "--delay must be between 0 and 60 seconds."},
        {{"read-selection", "--delay", "--json"}, "--delay must be between 0 and 60 seconds."},
        // Context limits.
        {{"read-selection", "--before-chars", "+42"}, ReadSelectionCommand{0, 42, 500, false}},
        {{"read-selection", "--after-chars", "-0"}, ReadSelectionCommand{0, 500, 0, false}},
        {{"read-selection", "--before-chars", "10001"}, "--before-chars must be between 0 and 10000."},
        {{"read-selection", "--before-chars", "-1"}, "--before-chars must be between 0 and 10000."},
        {{"read-selection", "--before-chars", "5.0"}, "--before-chars must be between 0 and 10000."},
        {{"read-selection", "--before-chars", ""}, "--before-chars must be between 0 and 10000."},
        {{"read-selection", "--before-chars", " 5"}, "--before-chars must be between 0 and 10000."},
        {{"read-selection", "--after-chars", "99999999999999999999"},
         "--after-chars must be between 0 and 10000."},
        {{"read-selection", "--after-chars", "\u0665"}, "--after-chars must be between 0 and 10000."},
        // The first failure of the walk wins, before the command word is looked at.
        {{"read-selection", "--bogus", "--delay"}, "Unknown option \"--bogus\"."},
        {{"read-selection", "--delay", "99", "--bogus"}, "--delay must be between 0 and 60 seconds."},
    };
    for (const ParseCase& c : cases) {
        const auto parsed = CommandLineOptions::parse(c.arguments);
        // get_if returns null when the row holds a message, so this one test selects the branch
        // and also supplies the expected command.
        if (const auto* command = std::get_if<BridgeCommand>(&c.expected)) {
            // This has to be an ASSERT, since the result is dereferenced next. The streamed error
            // is evaluated only when the assertion fails, so error() is not called on a successful
            // result.
            ASSERT_TRUE(parsed) << describe(c.arguments).toStdString() << ": "
                                << parsed.error().message().toStdString();
            // A mismatch prints the arguments but not the fields of the two commands, because only
            // the outcome of the comparison reaches the macro.
            EXPECT_TRUE(*parsed == *command) << describe(c.arguments).toStdString();
        } else {
            // Stops the whole test if parsing succeeded, because error() below needs a failed
            // result. Rows after this one are then not run.
            ASSERT_FALSE(parsed) << describe(c.arguments).toStdString();
            // Each failing row must carry the same kind, so only the message tells one failure
            // from another.
            EXPECT_EQ(parsed.error().kind(), BridgeError::Case::invalidArguments);
            EXPECT_EQ(parsed.error().message(), QString::fromUtf8(std::get<const char*>(c.expected)))
                << describe(c.arguments).toStdString();
        }
    }
}

// The full comparison catches any difference, and because it is an EXPECT, the narrower checks
// after it still run and help locate the change. Adding or removing a line means updating the full
// text, the count of 21 and the indexes of the lines after it together.
TEST(CommandLineOptions, UsageTextHasItsExactShape) {
    const QString usage = CommandLineOptions::usageText();
    EXPECT_EQ(
        usage,
        QStringLiteral("Quenmar macOS Accessibility bridge\n"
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
                       "target application before the accessibility operation runs."));
    // split keeps empty parts by default, so blank lines hold their place and an index here equals
    // the line's position in the text, counted from 0.
    const QStringList lines = usage.split(QLatin1Char('\n'));
    // Twenty line breaks give 21 parts. An ASSERT is needed because the checks below index up to
    // 20 and would otherwise read past the end of a shorter list.
    ASSERT_EQ(lines.size(), 21);
    EXPECT_FALSE(usage.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(lines[0], QStringLiteral("Quenmar macOS Accessibility bridge"));
    // These blank lines separate the title, the usage list, the option list and the closing note.
    for (int empty : {1, 9, 18}) EXPECT_TRUE(lines[empty].isEmpty()) << empty;
    EXPECT_EQ(lines[3], QStringLiteral("  quenmar-macos-bridge permission-status [--prompt]"));
    EXPECT_EQ(lines[5],
              QStringLiteral(
                  "  quenmar-macos-bridge replace-selection [--replacement <text>] [--delay <seconds>]"));
    // Option descriptions start at the 30th character.
    for (int i = 11; i <= 17; ++i) {
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("  -"))) << i;
        // Index 28 is the last column of padding. For "  --replacement <text>" the 22 characters
        // plus 7 blanks fill indexes 0 to 28. A description starting one column early would put
        // its first letter here and fail.
        EXPECT_EQ(lines[i].at(28), QLatin1Char(' ')) << lines[i].toStdString();
        // A description starting one column late would leave a blank at index 29, which is not
        // upper case. This check also requires each description to begin with a capital letter.
        EXPECT_TRUE(lines[i].at(29).isUpper()) << lines[i].toStdString();
    }
    EXPECT_EQ(
        lines[16],
        QStringLiteral("  --replacement <text>       Replacement text; reads UTF-8 stdin when omitted"));
    EXPECT_EQ(lines[17], QStringLiteral("  -h, --help                 Show this help"));
    EXPECT_EQ(lines[20], QStringLiteral("target application before the accessibility operation runs."));
}

}  // namespace

// Temporary: the reader's linear assembly gives the same text, run for run, as the former assembly that
// edited the whole text for every piece, on every fixture answer and on generated answers of every block
// kind. Removed together with the former assembly.
#include "app/rendering/AssistReader.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <random>

#include <gtest/gtest.h>

#include "StyledTextDump.h"
#include "support/ui/FakeTextMeasurer.h"

namespace quenmar {
namespace {

using namespace Qt::StringLiterals;

// Renders every answer twice, switching the builder between its two ways of assembling, and
// compares the results run by run. Answers come from the fixture files and from this generator,
// which joins randomly drawn lines, so fences may stay open, table rows may lack a header and
// lists may start at a deeper level. Each answer goes through the reader's three entry points: the
// answer itself, its evidence and an activity with the answer as reasoning. The comparison helper
// sets the switch, renders, and reports equality through a reference.
QString generatedAnswer(std::mt19937& random) {
    static const QStringList lines{
        u"# Title"_s,
        u"## What Quenmar read"_s,
        u"## Key facts, measured by Quenmar:"_s,
        u"What happened"_s,
        u"A paragraph with **bold**, *italic*, `code` and [a link](https://example.org/a)."_s,
        u"See [orders: the weekly report](https://example.org/r/1) and [b: two](https://example.org/r/2)."_s,
        u"Cited again ([orders: the weekly report](https://example.org/r/1))."_s,
        u"- first item"_s,
        u"  - nested item with `code`"_s,
        u"    - deeper"_s,
        u"1. numbered"_s,
        u"  continuation of the item"_s,
        u"> quoted **text**"_s,
        u"> > deeper quote"_s,
        u"---"_s,
        u"Not checked: the replicas."_s,
        u"_Written by Quenmar"_s,
        u"```sql"_s,
        u"SELECT 1;"_s,
        u"```"_s,
        u"    indented code"_s,
        u"| a | b |"_s,
        u"|---|:-:|"_s,
        u"| 1 | **2** |"_s,
        u"| x.y/z | `c` |"_s,
        u""_s,
        u""_s,
        u"\t "_s,
        u"Plain words."_s,
    };
    QStringList answer;
    // Both bounds are inclusive: a count of 0 gives an empty answer, and the upper bound of the
    // next distribution has to be size - 1 to stay inside the list.
    std::uniform_int_distribution<int> count(0, 60);
    std::uniform_int_distribution<qsizetype> pick(0, lines.size() - 1);
    for (int n = count(random); n > 0; --n) answer.append(lines.at(pick(random)));
    return answer.join(u'\n');
}

// Equal run for run, boxes and tables compared by value and by which runs share them: each rendering makes
// boxes of its own, so their identities can only correspond.
bool sameRuns(const StyledText& former, const StyledText& linear) {
    // Checked first, because the loop below uses one index for both run lists.
    if (former.runs().size() != linear.runs().size()) return false;
    QHash<const void*, const void*> boxes;
    QHash<const void*, const void*> tables;
    // The first meeting of a pair records it, and later meetings of the same former pointer must
    // bring the same partner. Former boxes A, A against linear X, Y fail at the second run. A null
    // matches only a null. The raw pointers stay valid as keys because both texts, which own the
    // objects, outlive the call.
    const auto corresponds = [](QHash<const void*, const void*>& known, const void* a, const void* b) {
        if (!a || !b) return a == b;
        const auto found = known.constFind(a);
        if (found != known.constEnd()) return *found == b;
        known.insert(a, b);
        return true;
    };
    for (std::size_t k = 0; k < former.runs().size(); ++k) {
        const StyledText::Run& a = former.runs()[k];
        const StyledText::Run& b = linear.runs()[k];
        if (a.text != b.text || a.style.paragraph.has_value() != b.style.paragraph.has_value()) return false;
        // Copies, because pointers are cleared below before the comparison by value and the runs
        // themselves are const.
        TextStyle styleA = a.style;
        TextStyle styleB = b.style;
        if (styleA.paragraph) {
            const std::shared_ptr<TextBox> boxA = styleA.paragraph->box;
            const std::shared_ptr<TextBox> boxB = styleB.paragraph->box;
            if (!corresponds(boxes, boxA.get(), boxB.get())) return false;
            if (boxA) {
                if (!corresponds(tables, boxA->table.get(), boxB->table.get())) return false;
                TextBox valueA = *boxA;
                TextBox valueB = *boxB;
                // The tables were already matched through the map, so they are taken out of the
                // comparison; separate renderings would otherwise differ by pointer alone. The box
                // is cleared below for the same reason.
                valueA.table = valueB.table = nullptr;
                if (!(valueA == valueB)) return false;
            }
            styleA.paragraph->box = styleB.paragraph->box = nullptr;
        }
        if (!(styleA == styleB)) return false;
    }
    return true;
}

// The callback has to do the full rendering on each call: a result kept from the first call would
// compare the former assembly with itself.
StyledText both(const std::function<StyledText()>& render, bool& same) {
    // The switch is a static member, so it reaches builders created deep inside render(). It is
    // set back to false before the second rendering and stays so for whatever runs later.
    AssistReader::Builder::assembleByEditingForComparison = true;
    const StyledText former = render();
    AssistReader::Builder::assembleByEditingForComparison = false;
    const StyledText linear = render();
    same = sameRuns(former, linear);
    // Written only on a mismatch and on request. Opening for writing truncates, so after several
    // mismatches the files hold the last one.
    if (!same && qEnvironmentVariableIsSet("H44_DUMP")) {
        QFile a(u"/tmp/h44-former.txt"_s), b(u"/tmp/h44-linear.txt"_s);
        if (a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly)) {
            a.write(test::dump(former).toUtf8());
            b.write(test::dump(linear).toUtf8());
        }
    }
    return linear;
}

TEST(ReaderAssemblyComparison, theLinearAssemblyGivesTheFormerTextRunForRun) {
    const test::FakeTextMeasurer measurer;
    QStringList answers;
    for (const QFileInfo& file :
         QDir(QStringLiteral(QUENMAR_RENDERING_GOLDEN_DIR)).entryInfoList({u"*.md"_s}, QDir::Files)) {
        QFile source(file.filePath());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        answers.append(QString::fromUtf8(source.readAll()));
    }
    // Guards against a wrong or nearly empty fixture directory, which would otherwise leave little
    // more than the generated answers to compare.
    ASSERT_GE(answers.size(), 15);
    // A fixed seed makes a failing answer come up again on the next run with the same standard
    // library.
    std::mt19937 random(44);
    for (int n = 0; n < 400; ++n) answers.append(generatedAnswer(random));

    int compared = 0;
    for (const QString& answer : answers) {
        bool same = false;
        both(
            [&] {
                return AssistReader::attributed(answer, TextColor(TextColorRole::accentText),
                                                TextColor(TextColorRole::bar), measurer);
            },
            same);
        // An EXPECT lets the loop go on, so one run lists every differing answer, each with its
        // source.
        EXPECT_TRUE(same) << answer.toStdString();
        both([&] { return AssistReader::evidence(answer, measurer); }, same);
        EXPECT_TRUE(same) << answer.toStdString();
        AssistActivity activity;
        activity.reasoning = answer;
        // One query is still running and one is incomplete with SQL over several lines, so the
        // activity has query text to assemble besides the reasoning.
        activity.queries = {{u"running"_s, u"select 1"_s, {}, {}, {}, {}},
                            {u"incomplete"_s, u"select a,\n  b\nfrom t"_s, {}, {}, {}, {}}};
        both([&] { return AssistReader::activity(activity, true, measurer); }, same);
        EXPECT_TRUE(same) << answer.toStdString();
        compared += 3;
    }
    // With at least 15 fixtures and 400 generated answers, three renderings each, this prints 1245
    // or more.
    std::printf("compared %d renderings\n", compared);
}

}  // namespace
}  // namespace quenmar

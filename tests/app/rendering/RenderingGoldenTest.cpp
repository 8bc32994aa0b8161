// Goldens: the styled text of fixture answers, one per block kind and one mixed, dumped run by run (see
// StyledTextDump.h) with the fake measurer's exact widths. The mixed answer is also rendered by the plain
// formatter. Run with QUENMAR_UPDATE_GOLDEN=1 to write the dumps afresh after an intended change, and
// read the diff.
#include "app/rendering/AssistMarkdown.h"
#include "app/rendering/AssistReader.h"
#include "app/rendering/AssistTextFormatter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "StyledTextDump.h"
#include "support/ui/FakeTextMeasurer.h"

namespace quenmar {
namespace {

using namespace Qt::StringLiterals;

QString read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

void compare(const QString& goldenName, const QString& dumped) {
    const QString path = QStringLiteral(QUENMAR_RENDERING_GOLDEN_DIR "/") + goldenName;
    if (qEnvironmentVariableIsSet("QUENMAR_UPDATE_GOLDEN")) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(dumped.toUtf8());
        return;
    }
    EXPECT_EQ(dumped.toStdString(), read(path).toStdString()) << goldenName.toStdString();
}

TEST(AssistMarkdownGolden, everyBlockKindAndAMixedAnswer) {
    const test::FakeTextMeasurer measurer;
    for (const char* name : {"fenced-code", "indented-code", "table", "headings", "rule", "quote", "list",
                             "paragraph", "mixed"}) {
        const QString source =
            read(QStringLiteral(QUENMAR_RENDERING_GOLDEN_DIR "/%1.md").arg(QLatin1String(name)));
        ASSERT_FALSE(source.isEmpty()) << name;
        compare(
            QLatin1String(name) + u".markdown.txt"_s,
            test::dump(AssistMarkdown::attributed(source, TextColor(TextColorRole::accentText), measurer)));
    }
}

TEST(AssistTextFormatterGolden, theMixedAnswerRenderedPlainly) {
    const test::FakeTextMeasurer measurer;
    const QString source = read(QStringLiteral(QUENMAR_RENDERING_GOLDEN_DIR "/mixed.md"));
    compare(u"mixed.plain.txt"_s, test::dump(AssistTextFormatter::legacyAttributed(
                                      source, TextColor(TextColorRole::accentText), measurer)));
}

// Regions, list headings and note lines; Sources before a trailing note and first when every piece is a
// callout; code-box margins; the list depth stack; a citation in a heading; a mixed answer with a table.
TEST(AssistReaderGolden, piecesAndBoxesOfFixtureAnswers) {
    const test::FakeTextMeasurer measurer;
    for (const char* name : {"reader-regions", "reader-sources", "reader-callouts", "reader-code",
                             "reader-lists", "reader-mixed"}) {
        const QString source =
            read(QStringLiteral(QUENMAR_RENDERING_GOLDEN_DIR "/%1.md").arg(QLatin1String(name)));
        ASSERT_FALSE(source.isEmpty()) << name;
        compare(QLatin1String(name) + u".txt"_s,
                test::dump(AssistReader::attributed(source, TextColor(TextColorRole::accentText),
                                                    TextColor(TextColorRole::bar), measurer)));
    }
}

}  // namespace
}  // namespace quenmar

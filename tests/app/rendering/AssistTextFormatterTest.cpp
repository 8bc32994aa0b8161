// The base styles' switch and links, and the plain renderer.
#include "app/rendering/AssistTextFormatter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "RenderingTestSupport.h"
#include "StyledTextDump.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeTextMeasurer.h"

namespace quenmar {
namespace {

using namespace Qt::StringLiterals;

// Pins down the answer formatter's environment switch, its link styling and its plain rendering.
// The plain tests run the same text through two entry points, one giving styled runs and one
// giving characters alone, and hold both to the same string. Styles are checked through a text
// dump of the runs. The switch test changes the process environment and restores it at its end,
// while the link test works on real files in a temporary directory.
const TextColor kTint(TextColorRole::accentText);

StyledText plain(const QString& text) {
    const test::FakeTextMeasurer measurer;
    return AssistTextFormatter::legacyAttributed(text, kTint, measurer);
}

// Each case overwrites the variable and asks again in the same process, so the answer must follow
// the current environment: a value kept from the first call would fail as the cases alternate.
TEST(AssistTextFormatter, richAnswersAreOnUnlessSwitchedOffExactly) {
    const QByteArray saved = qgetenv("QUENMAR_RICH_ANSWERS");
    // qgetenv gives an empty array both for an unset variable and for an empty one, so only this
    // flag tells the restore below which state to bring back.
    const bool wasSet = qEnvironmentVariableIsSet("QUENMAR_RICH_ANSWERS");
    qunsetenv("QUENMAR_RICH_ANSWERS");
    EXPECT_TRUE(AssistTextFormatter::richAnswersEnabled());
    // The whole value is compared, without regard to case and without trimming: "OFF" switches
    // off, while " off" with its leading space and "offline" do not.
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"off", false}, {"OFF", false}, {"No", false}, {"false", false}, {"0", false},
                 {"yes", true},  {" off", true}, {"", true},    {"offline", true}};
    for (const auto& c : cases) {
        qputenv("QUENMAR_RICH_ANSWERS", c.value);
        EXPECT_EQ(AssistTextFormatter::richAnswersEnabled(), c.on) << c.value;
    }
    if (wasSet)
        qputenv("QUENMAR_RICH_ANSWERS", saved);
    else
        qunsetenv("QUENMAR_RICH_ANSWERS");
}

TEST(AssistTextFormatter, linksAreLiveOnlyForTheWebAndFilesInsideTheRoots) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString docs = home.filePath(u"Docs"_s);
    ASSERT_TRUE(QDir().mkpath(docs));
    // Both files are really created, so the only difference between the two file addresses is
    // whether they lie under Docs.
    for (const QString& name : {u"Docs/guide.md"_s, u"secret.md"_s}) {
        QFile file(home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // link() takes no roots as an argument, so they have to be installed before the loop calls it.
    const test::InstalledLinkRoots roots(docs);
    const QString inside = QUrl::fromLocalFile(docs + u"/guide.md"_s).toString();
    const QString outside = QUrl::fromLocalFile(home.filePath(u"secret.md"_s)).toString();

    // Three outcomes are covered. A live link shows its label, and a file link loses its fragment:
    // "#section-2" is gone from the target. A file outside the roots shows its Markdown source, so
    // the reader sees the address. An address that QUrl cannot parse, with a space in the host or
    // an unclosed bracket, leaves the bare label.
    const struct {
        QString address;
        std::optional<QUrl> link;  // none: not clickable
        QString shown;
    } cases[] = {
        {u"https://example.org/a?b=1"_s, QUrl(u"https://example.org/a?b=1"_s), u"label"_s},
        {inside, QUrl(inside), u"label"_s},
        {inside + u"#section-2"_s, QUrl(inside), u"label"_s},
        {outside, std::nullopt, u"[label]("_s + outside + u")"_s},
        {u"https://exa mple.org"_s, std::nullopt, u"label"_s},
        {u"https://[::1"_s, std::nullopt, u"label"_s},
    };
    for (const auto& c : cases) {
        const StyledText link = AssistTextFormatter::link(u"label"_s, c.address);
        EXPECT_EQ(link.string(), c.shown) << c.address.toStdString();
        EXPECT_EQ(link.runs().size(), 1u);
        const TextStyle& style = link.runs().front().style;
        EXPECT_EQ(style.link, c.link) << c.address.toStdString();
        // Underline and link colour go together with the target; a label without one looks like
        // ordinary text.
        EXPECT_EQ(style.underline, c.link.has_value());
        EXPECT_EQ(style.foreground, TextColor(c.link ? TextColorRole::link : TextColorRole::label));
    }
}

TEST(AssistTextFormatter, plainRenderingDropsFencesAndKeepsItsSmallerSubset) {
    // The marks show how small the subset is: "+" and "1." stay as typed, "-" and "*" become
    // bullets, and "- - -" is a bullet followed by "- -", whereas "---" becomes a rule of 28 line
    // characters.
    const struct {
        QString text;
        QString string;
    } cases[] = {
        {u"before\n```sh\nls -l\n```\nafter"_s, u"before\nls -l\nafter"_s},
        {u"```\nx\n```"_s, u"\nx"_s},  // a first fence line still leaves its line end
        {u"a\r\nb"_s, u"a\n\nb"_s},    // each newline character ends a line
        {u"| a | b |\n|---|---|\n| 1 | 2 |"_s, u"a\tb\n1\t2"_s},
        {u"a | b\n--- | ---"_s, u"a | b\n--- | ---"_s},      // no outer pipes: no plain table
        {u"| a | b |\n|--|--|"_s, u"| a | b |\n|--|--|"_s},  // two hyphens: no plain table
        {u"+ plus\n1. one\n- dash\n* star"_s, u"+ plus\n1. one\n• dash\n• star"_s},
        {u"### Title ###\n# #word"_s, u"Title\nword"_s},
        {u"---\n- - -"_s, QString(28, QChar(0x2500)) + u"\n• - -"_s},
    };
    const test::FakeTextMeasurer measurer;
    for (const auto& c : cases) {
        EXPECT_EQ(plain(c.text).string(), c.string) << c.text.toStdString();
        EXPECT_EQ(AssistTextFormatter::legacyString(c.text, measurer), c.string) << c.text.toStdString();
    }
}

// The characters alone, made without runs, are the styled rendering's characters, on every fixture answer
// and on lines that only look plain: a section title with blanks around it is set trimmed.
TEST(AssistTextFormatter, thePlainStringIsThePlainRenderingsString) {
    const test::FakeTextMeasurer measurer;
    QStringList answers{u"  What happened  \nplain words\n\n  indented words\t"_s,
                        u"a [link](https://example.org) and `code`\n**bold** | not a table"_s};
    for (const QFileInfo& file :
         QDir(QStringLiteral(QUENMAR_RENDERING_GOLDEN_DIR)).entryInfoList({u"*.md"_s}, QDir::Files)) {
        QFile source(file.filePath());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        answers.append(QString::fromUtf8(source.readAll()));
    }
    for (const QString& answer : answers) {
        EXPECT_EQ(AssistTextFormatter::legacyString(answer, measurer), plain(answer).string())
            << answer.toStdString();
    }
    // The loop only proves that the two paths agree; this fixes what they agree on.
    EXPECT_EQ(plain(u"  What happened  "_s).string(), u"What happened"_s);
}

TEST(AssistTextFormatter, plainStylesOfHeadingsBulletsCodeAndInlineMarks) {
    EXPECT_EQ(test::dump(plain(u"### Title ###"_s)),
              u"\"Title\" system-13 semibold fg:accentText ¶{before=10 after=3}\n"_s);
    // The hanging indent is the width of "• " at 13 (two units).
    EXPECT_EQ(plain(u"- item"_s).runs().front().style.paragraph->headIndent, 13);
    // The fence is never closed, yet its content is still set as code. The opening line leaves its
    // line end as a run of its own, as does the line end after the code.
    EXPECT_EQ(test::dump(plain(u"```\ncode\n"_s)),
              u"\"\\n\"\n\"code\" mono-12 fg:label bg:quaternaryLabel@0.18\n\"\\n\"\n"_s);
    // Inline code and bold runs carry no paragraph style, while the text and link runs around them
    // have the 2.5 line spacing. Inline code also has a stronger background than a code block,
    // 0.28 against 0.18.
    EXPECT_EQ(test::dump(plain(u"Use `a` and `b`, **now**, see [docs](https://x.org)."_s)),
              u"\"Use \" system-13 fg:label ¶{ls=2.5}\n"
              u"\"a\" mono-12 fg:label bg:quaternaryLabel@0.28\n"
              u"\" and \" system-13 fg:label ¶{ls=2.5}\n"
              u"\"b\" mono-12 fg:label bg:quaternaryLabel@0.28\n"
              u"\", \" system-13 fg:label ¶{ls=2.5}\n"
              u"\"now\" system-13 semibold fg:label\n"
              u"\", see \" system-13 fg:label ¶{ls=2.5}\n"
              u"\"docs\" system-13 fg:link underline link:<https://x.org> ¶{ls=2.5}\n"
              u"\".\" system-13 fg:label ¶{ls=2.5}\n"_s);
}

}  // namespace
}  // namespace quenmar

// Text extraction from the documents a summary accepts, with files the tests make: sizes, encodings,
// character counts, RTF and Word documents. PDF documents are in DocumentExtractionUiTest.

#include "DocumentFixtures.h"
#include "app/shell/DocumentTextCollector.h"
#include "app/shell/DocumentTextExtractor.h"
#include "app/shell/DocxText.h"
#include "app/shell/RtfText.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quenmar {
namespace {

using Case = DocumentExtractionError::Case;
using test::writeDocx;
using test::writeFile;

// The text of `text` in `encoding`, without a byte-order mark.
QByteArray encoded(const QString& text, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

class ExtractionTest : public ::testing::Test {
protected:
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    // The text, or the error's case as text, for compact expectations.
    QString extracted(const QString& path) {
        const auto result = DocumentTextExtractor().extract(path);
        if (!result)
            return "error " + QString::number(int(result.error().kind())) + ": " + result.error().message();
        return result->text;
    }
    static QString failure(Case kind) {
        return "error " + QString::number(int(kind)) + ": " + DocumentExtractionError(kind).message();
    }

    QTemporaryDir folder;
};

TEST_F(ExtractionTest, FilesAndSizes) {
    const QString limit = folder.filePath("limit.txt");
    ASSERT_TRUE(test::writeSparseFile(limit, 52428800));
    const QString over = folder.filePath("over.txt");
    ASSERT_TRUE(test::writeSparseFile(over, 52428801));
    QDir().mkpath(folder.filePath("folder.txt"));
    ASSERT_EQ(mkfifo(QFile::encodeName(folder.filePath("pipe.txt")).constData(), 0600), 0);

    // At the limit the size passes (its NUL bytes then leave no text); one byte more does not.
    EXPECT_EQ(extracted(limit), failure(Case::noReadableText));
    EXPECT_EQ(extracted(over), failure(Case::fileTooLarge));
    EXPECT_EQ(extracted(folder.filePath("folder.txt")), failure(Case::notAFile));
    EXPECT_EQ(extracted(folder.filePath("pipe.txt")), failure(Case::notARegularFile));
    EXPECT_EQ(extracted("/dev/null"), failure(Case::notARegularFile));
    EXPECT_EQ(extracted(file("notes.odt", "text")), failure(Case::unsupportedFormat));
    EXPECT_EQ(extracted(file("blank.md", QByteArray("\0 \n\t\0\r\n", 7))), failure(Case::noReadableText));
    EXPECT_EQ(extracted(file("Upper.MARKDOWN", "# Title")), "# Title");

    const auto missing = DocumentTextExtractor().extract(folder.filePath("gone.txt"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind(), Case::fileSystem);
    EXPECT_EQ(missing.error().message(), "Could not read gone.txt: No such file or directory.");
}

TEST_F(ExtractionTest, PlainTextEncodings) {
    const QString text = QStringLiteral("Grüße aus Köln");
    struct Row {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    const QList<Row> rows{
        {"UTF-8", text.toUtf8(), text},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8(), text},
        {"UTF-16 little-endian with its mark", "\xFF\xFE" + encoded(text, QStringConverter::Utf16LE), text},
        {"UTF-16 big-endian with its mark", "\xFE\xFF" + encoded(text, QStringConverter::Utf16BE), text},
        {"UTF-16 little-endian without a mark", encoded(text, QStringConverter::Utf16LE), text},
        {"UTF-16 big-endian without a mark", encoded(text, QStringConverter::Utf16BE), text},
        {"Latin-1 is not guessed at", encoded(text, QStringConverter::Latin1), failure(Case::unreadable)},
        {"an even-length one-byte text is not UTF-16", "caf\xE9", failure(Case::unreadable)},
        {"a broken UTF-16 pair", "\xFF\xFE\x3D\xD8", failure(Case::unreadable)},
        {"NUL characters are removed", QByteArray("a\0b", 3), "ab"},
    };
    for (const Row& row : rows) EXPECT_EQ(extracted(file("t.txt", row.bytes)), row.expected) << row.name;
}

TEST_F(ExtractionTest, CountsAndTheCharacterLimit) {
    const auto atLimit = DocumentTextExtractor().extract(file("a.txt", QByteArray(150000, 'a')));
    ASSERT_TRUE(atLimit.has_value());
    EXPECT_EQ(atLimit->characterCount, 150000);
    EXPECT_EQ(atLimit->wordCount, 1);
    EXPECT_EQ(atLimit->fileName, "a.txt");
    EXPECT_EQ(extracted(file("b.txt", QByteArray(150001, 'a'))), failure(Case::tooMuchText));
    // Characters as the user sees them, not code units: 150,000 accented letters of two units each pass.
    QString combining;
    for (int i = 0; i < 150000; ++i) combining += QStringLiteral("e\u0301");
    EXPECT_TRUE(DocumentTextExtractor().extract(file("c.txt", combining.toUtf8())).has_value());

    const auto words = DocumentTextExtractor().extract(file("w.txt", "one   two\nthree \xF0\x9F\x98\x80"));
    ASSERT_TRUE(words.has_value());
    EXPECT_EQ(words->wordCount, 4);
    EXPECT_EQ(words->characterCount, 17);
}

TEST_F(ExtractionTest, WordDocuments) {
    const QString path = folder.filePath("Report.docx");
    ASSERT_TRUE(writeDocx(
        path,
        "<w:p><w:r><w:t>Quarterly</w:t></w:r><w:r><w:t xml:space=\"preserve\"> report</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>Name</w:t><w:tab/><w:t>Value</w:t><w:br/><w:t>Next &amp; last</w:t></w:r>"
        "<w:del><w:r><w:delText>removed</w:delText></w:r></w:del>"
        "<w:r><w:instrText>PAGE</w:instrText></w:r></w:p>"
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"));
    EXPECT_EQ(extracted(path), "Quarterly report\nName\tValue\nNext & last\nCell\n");

    EXPECT_EQ(extracted(file("fake.docx", "PK not really")), failure(Case::unreadable));
    const QString noBody = folder.filePath("nobody.docx");
    ASSERT_TRUE(test::writeZip(noBody, {{"other.xml", "<x/>"}}));
    EXPECT_EQ(extracted(noBody), failure(Case::unreadable));
    const QString broken = folder.filePath("broken.docx");
    ASSERT_TRUE(test::writeZip(broken, {{"word/document.xml", "<w:document><w:body>"}}));
    EXPECT_EQ(extracted(broken), failure(Case::unreadable));

    // More text than a summary takes fails as such.
    const QString large = folder.filePath("large.docx");
    ASSERT_TRUE(writeDocx(large, "<w:p><w:r><w:t>" + QByteArray(150001, 'x') + "</w:t></w:r></w:p>"));
    EXPECT_EQ(extracted(large), failure(Case::tooMuchText));
}

TEST_F(ExtractionTest, AWordBodyThatInflatesBeyondItsLimitIsNotRead) {
    // 8 MB of markup compresses to a few kilobytes; read with a limit of 1 MB it is given up.
    QByteArray paragraphs;
    const QByteArray paragraph = "<w:p><w:r><w:t>a</w:t></w:r></w:p>";
    while (paragraphs.size() < 8 * 1024 * 1024) paragraphs += paragraph;
    const QString path = folder.filePath("bomb.docx");
    ASSERT_TRUE(writeDocx(path, paragraphs));
    ASSERT_LT(QFileInfo(path).size(), 200 * 1024);
    DocumentTextCollector unbounded(100 * 1000 * 1000);
    EXPECT_FALSE(DocxText::read(path, unbounded, {1024 * 1024}));
    DocumentTextCollector small(1000);
    EXPECT_TRUE(DocxText::read(path, small, {64 * 1024 * 1024}));
    EXPECT_TRUE(small.tooMuchText());
}

// Reading stops at the piece that passes the limit, long before the end of a document with far more text.
TEST_F(ExtractionTest, ReadingStopsOnceTheTextPassesTheLimit) {
    QByteArray runs;
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 1000; ++i) {
        runs += "<w:p><w:r><w:t>" + QByteArray(100, 'x') + "</w:t></w:r></w:p>";
        rtf += QByteArray(99, 'x') + "\\'e9\\par ";
    }
    rtf += "}";
    const QString docx = folder.filePath("long.docx");
    ASSERT_TRUE(writeDocx(docx, runs));
    const QByteArray rtfBytes = rtf;
    const std::function<bool(DocumentTextCollector&)> readers[] = {
        [&](DocumentTextCollector& text) { return DocxText::read(docx, text); },
        [&](DocumentTextCollector& text) { return RtfText::read(rtfBytes, text); },
    };
    for (const auto& read : readers) {
        DocumentTextCollector text(1000);
        EXPECT_TRUE(read(text));
        EXPECT_TRUE(text.tooMuchText());
        EXPECT_FALSE(text.append(QStringLiteral("more")));
        EXPECT_LT(text.take().size(), 2200);  // of 101,000 characters
    }
    EXPECT_EQ(RtfText::read(rtfBytes)->size(), 101000);
}

// The collector counts what the user sees as characters, and not the NULs that are dropped later.
TEST(DocumentTextCollectorTest, CountsCharactersAsTheLimitDoes) {
    const struct {
        QString text;
        bool tooMuch;
    } cases[] = {
        {QString(1000, u'a'), false},
        {QString(1001, u'a'), true},
        {QStringLiteral("e\u0301").repeated(1000), false},
        {QString(1000, u'a') + QString(5000, QChar(0)), false},
        {QString(20000, QChar(0)), false},
        {u'e' + QString(20000, QChar(0x0301)), true},  // more units than any text of 1,000 characters
    };
    for (const auto& c : cases) {
        DocumentTextCollector text(1000);
        for (QChar unit : c.text) text.append(unit);
        EXPECT_EQ(text.tooMuchText(), c.tooMuch) << c.text.size();
    }
}

TEST_F(ExtractionTest, ACancelledReadingGivesNoDocument) {
    const QString docx = folder.filePath("a.docx");
    ASSERT_TRUE(writeDocx(docx, "<w:p><w:r><w:t>text</w:t></w:r></w:p>"));
    const std::atomic_bool cancelled = true;
    for (const QString& path : {file("a.txt", "text"), file("a.rtf", "{\\rtf1 text}"), docx}) {
        const auto result = DocumentTextExtractor().extract(path, &cancelled);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind(), Case::cancelled) << path.toStdString();
    }
}

TEST(RtfTextTest, Documents) {
    struct Row {
        const char* name;
        QByteArray rtf;
        std::optional<QString> text;
    };
    QByteArray deep = "{\\rtf1 ";
    for (int i = 0; i < 300; ++i) deep += "{";
    const QList<Row> rows{
        {"paragraphs and tabs",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}{\\colortbl;\\red255\\green0\\blue0;}\n"
         "\\f0\\fs24 Hello \\b bold\\b0  world.\\par\nName\\tab Value\\line End}",
         "Hello bold world.\nName\tValue\nEnd"},
        {"bytes in the default code page", "{\\rtf1\\ansi caf\\'e9 \\'80}", QStringLiteral("café €")},
        {"bytes in a Cyrillic code page", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}",
         QStringLiteral("При")},
        {"two-byte characters", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}", QStringLiteral("あ")},
        {"unicode with its fallback skipped", "{\\rtf1\\ansi \\u8364\\'80 \\u-10179?\\u-8704?!}",
         QStringLiteral("€ \U0001F600!")},
        {"\\uc sets the fallback length", "{\\rtf1\\uc2 \\u233 xxY\\uc0 \\u233 Z}", QStringLiteral("éYéZ")},
        {"optional and skipped destinations",
         "{\\rtf1 A{\\*\\generator Writer;}{\\*\\unknown {nested} text}{\\pict\\pngblip 89504e47}"
         "{\\info{\\title T}}{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}B}",
         "AlinkB"},
        {"escaped characters", "{\\rtf1 \\{a\\}\\\\b\\~c\\emdash d}", QStringLiteral("{a}\\b\u00A0c\u2014d")},
        {"binary data is never text", "{\\rtf1 a{\\pict\\bin3 }}}}b}", "ab"},
        {"not RTF", "Hello", std::nullopt},
        {"nesting beyond the bound", deep, std::nullopt},
        {"an unbalanced close", "{\\rtf1 a}}", "a"},
    };
    for (const Row& row : rows) EXPECT_EQ(RtfText::read(row.rtf), row.text) << row.name;
}

TEST_F(ExtractionTest, RtfThroughTheExtractor) {
    EXPECT_EQ(extracted(file("letter.rtf", "{\\rtf1\\ansi Dear \\'c9lise,\\par Thanks.}")),
              QStringLiteral("Dear Élise,\nThanks."));
    EXPECT_EQ(extracted(file("plain.rtf", "just text")), failure(Case::unreadable));
    // An escape naming half a surrogate pair gives U+FFFD, as the plain-text reader's strictness would ask.
    EXPECT_EQ(extracted(file("half.rtf", "{\\rtf1\\ansi a\\u55296?b}")), QStringLiteral("a\uFFFDb"));
    EXPECT_EQ(extracted(file("empty.rtf", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\par}")),
              failure(Case::noReadableText));
}

}  // namespace
}  // namespace quenmar

// PDF text extraction with documents drawn by the tests (a PDF writer needs the GUI application): pages
// with text, pages without, scanned-like pages, and encryption by user and by owner password.

#include "app/shell/DocumentTextExtractor.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using Case = DocumentExtractionError::Case;

// One page per entry: a text, or an empty text for a page with only a picture on it.
void writePdf(const QString& path, const QStringList& pages) {
    QPdfWriter writer(path);
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0) writer.newPage();
        if (pages[i].isEmpty()) {
            QImage scan(200, 100, QImage::Format_RGB32);
            scan.fill(Qt::gray);
            painter.drawImage(QPoint(50, 50), scan);
        } else {
            painter.drawText(QPoint(50, 80), pages[i]);
        }
    }
}

// qpdf's encryption with the given user and owner passwords.
bool encrypt(const QString& in, const QString& out, const QString& user, const QString& owner) {
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {"--encrypt", user, owner, "256", "--", in, out});
    if (!qpdf.waitForFinished(30000)) {
        qpdf.kill();
        qpdf.waitForFinished();
        return false;
    }
    return qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

class PdfExtractionUiTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return folder.filePath(name); }
    Result<ExtractedDocument, DocumentExtractionError> extract(const QString& name) const {
        return DocumentTextExtractor().extract(path(name));
    }
    QTemporaryDir folder;
};

TEST_F(PdfExtractionUiTest, PagesWithTextAreJoinedAndPagesWithoutAddNothing) {
    writePdf(path("Report.final.pdf"), {"First page", "", "Second page"});
    const auto document = extract("Report.final.pdf");
    ASSERT_TRUE(document.has_value()) << document.error().message().toStdString();
    EXPECT_EQ(document->text.simplified(), "First page Second page");
    EXPECT_EQ(document->text.count(QStringLiteral("\n\n")), 1) << document->text.toStdString();
    EXPECT_EQ(document->wordCount, 4);
    EXPECT_EQ(document->fileName, "Report.final.pdf");
}

TEST_F(PdfExtractionUiTest, FailuresOfPdfDocuments) {
    writePdf(path("scan.pdf"), {"", ""});
    EXPECT_EQ(extract("scan.pdf").error(), DocumentExtractionError(Case::noReadableText));

    QFile broken(path("broken.pdf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("%PDF-1.4\nnothing else");
    broken.close();
    EXPECT_EQ(extract("broken.pdf").error(), DocumentExtractionError(Case::unreadable));

    writePdf(path("pages.pdf"), {"First page", "Second page"});
    const std::atomic_bool cancelled = true;
    EXPECT_EQ(DocumentTextExtractor().extract(path("pages.pdf"), &cancelled).error(),
              DocumentExtractionError(Case::cancelled));
}

TEST_F(PdfExtractionUiTest, EncryptedDocuments) {
    writePdf(path("plain.pdf"), {"Quarterly sales numbers"});
    ASSERT_TRUE(encrypt(path("plain.pdf"), path("locked.pdf"), "user-secret", "owner-secret"));
    ASSERT_TRUE(encrypt(path("plain.pdf"), path("owner-only.pdf"), "", "owner-secret"));
    EXPECT_EQ(extract("locked.pdf").error(), DocumentExtractionError(Case::encryptedPDF));
    const auto unlocked = extract("owner-only.pdf");
    ASSERT_TRUE(unlocked.has_value());
    EXPECT_EQ(unlocked->text.simplified(), "Quarterly sales numbers");
}

}  // namespace
}  // namespace quenmar

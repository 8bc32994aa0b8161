// Opening a clicked answer link: the web opens, a local file only when it is judged again at the click and
// is a plain document.
#include "app/rendering/AnswerLinks.h"

#include "app/rendering/AssistMarkdown.h"
#include "app/rendering/AssistReader.h"
#include "app/rendering/AssistTextFormatter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "RenderingTestSupport.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeTextMeasurer.h"

namespace quenmar {
namespace {

using namespace Qt::StringLiterals;

class AnswerLinksOpen : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        docs_ = QDir(home_.path()).canonicalPath() + u"/Docs"_s;
        ASSERT_TRUE(QDir().mkpath(docs_));
        write(u"Docs/guide.md"_s, "# Guide\n");
        write(u"Docs/tool"_s,
              "\x7f"
              "ELF",
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(u"Docs/app.desktop"_s, "[Desktop Entry]\nExec=rm -rf ~\n");
        write(u"Docs/run.sh"_s, "#!/bin/sh\necho hi\n");
        write(u"Docs/setup.exe"_s, "MZ\x90");
        write(u"secret.md"_s, "secret\n");
        ASSERT_TRUE(QFile::link(home_.path() + u"/secret.md"_s, docs_ + u"/escape.md"_s));
        AnswerLinks::setOpener([this](const QUrl& url) {
            opened_.append(url);
            return true;
        });
        roots_ = std::make_unique<test::InstalledLinkRoots>(docs_);
    }
    void TearDown() override {
        AnswerLinks::setOpener(nullptr);
        roots_.reset();
    }

    void write(const QString& name, const QByteArray& bytes,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
        QFile file(home_.path() + u"/"_s + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    }
    QUrl inDocs(const QString& name) const { return QUrl::fromLocalFile(docs_ + u"/"_s + name); }

    QTemporaryDir home_;
    QString docs_;
    QList<QUrl> opened_;
    std::unique_ptr<test::InstalledLinkRoots> roots_;
};

TEST_F(AnswerLinksOpen, onlyWebLinksAndPlainDocumentsInsideTheRootsOpen) {
    const struct {
        QUrl link;
        std::optional<QUrl> opens;
    } cases[] = {
        {QUrl(u"https://example.org/a#b"_s), QUrl(u"https://example.org/a#b"_s)},
        {QUrl(u"http://example.org"_s), QUrl(u"http://example.org"_s)},
        {inDocs(u"guide.md"_s), inDocs(u"guide.md"_s)},
        {inDocs(u"tool"_s), std::nullopt},         // execute bit
        {inDocs(u"app.desktop"_s), std::nullopt},  // desktop entry
        {inDocs(u"run.sh"_s), std::nullopt},       // a shell script, though not executable
        {inDocs(u"setup.exe"_s), std::nullopt},    // a DOS program
        {inDocs(u"escape.md"_s), std::nullopt},    // resolves outside the roots
        {inDocs(u"missing.md"_s), std::nullopt},
        {QUrl::fromLocalFile(docs_), std::nullopt},
        {QUrl(u"mailto:a@example.org"_s), std::nullopt},
        {QUrl(u"ftp://example.org/f"_s), std::nullopt},
    };
    for (const auto& c : cases) {
        opened_.clear();
        EXPECT_EQ(AnswerLinks::open(c.link), c.opens.has_value()) << c.link.toString().toStdString();
        EXPECT_EQ(opened_, c.opens ? QList<QUrl>{*c.opens} : QList<QUrl>{})
            << c.link.toString().toStdString();
    }
}

TEST_F(AnswerLinksOpen, aFileIsJudgedAgainstTheRootsAsTheyAreAtTheClick) {
    const QUrl link = inDocs(u"guide.md"_s);
    roots_->setFolders({home_.path() + u"/Elsewhere"_s});
    EXPECT_FALSE(AnswerLinks::open(link));
    roots_->setFolders({docs_});
    EXPECT_TRUE(AnswerLinks::open(link));
    EXPECT_EQ(opened_, QList<QUrl>{link});
}

// A rendering reads and resolves the roots once, at its first file link, however many it holds.
TEST_F(AnswerLinksOpen, eachRenderingReadsTheRootsOnce) {
    const test::FakeTextMeasurer measurer;
    const TextColor tint(TextColorRole::accentText);
    QString answer = u"No file links here: [web](https://example.org).\n"_s;
    for (int n = 0; n < 3; ++n)
        answer += u"- [guide %1](%2) and [gone](%3)\n"_s.arg(n).arg(inDocs(u"guide.md"_s).toString(),
                                                                    inDocs(u"missing.md"_s).toString());
    const std::function<StyledText()> renderings[] = {
        [&] { return AssistMarkdown::attributed(answer, tint, measurer); },
        [&] { return AssistTextFormatter::legacyAttributed(answer, tint, measurer); },
        [&] { return AssistReader::attributed(answer, tint, std::nullopt, measurer); },
    };
    for (const auto& render : renderings) {
        const int before = roots_->reads();
        const QString shown = render().string();
        EXPECT_EQ(roots_->reads(), before + 1);
        EXPECT_TRUE(shown.contains(u"guide 2"_s));
        EXPECT_EQ(shown.count(u"[gone]("_s), 3);
    }
    EXPECT_EQ(roots_->reads(), 3);
    AssistMarkdown::attributed(u"web only: [site](https://example.org)"_s, tint, measurer);
    EXPECT_EQ(roots_->reads(), 3);
}

}  // namespace
}  // namespace quenmar

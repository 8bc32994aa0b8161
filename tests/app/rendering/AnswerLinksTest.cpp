// Opening a clicked answer link: the web opens, a local file only when it is judged again at the click and
// is a plain document.
#include "app/rendering/AnswerLinks.h"

#include "app/rendering/AssistMarkdown.h"
#include "app/rendering/AssistReader.h"
#include "app/rendering/AssistTextFormatter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "RenderingTestSupport.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeTextMeasurer.h"

namespace quenmar {
namespace {

using namespace Qt::StringLiterals;

// Opens links through AnswerLinks and checks both the returned verdict and the URLs that reach the
// opener. Before each test the fixture builds a temporary home with a Docs folder, a file outside
// it and a link leading there, then installs a recording opener and a set of link roots holding
// Docs. Clicks then append to opened_ instead of starting a program, and the tests can swap the
// roots or count their reads. Opener and roots are installed outside the fixture, so TearDown has
// to take both out again.
class AnswerLinksOpen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        // The temporary path may itself run through a symbolic link. Resolving it here keeps the
        // root and the links built from it in resolved form.
        docs_ = QDir(home_.path()).canonicalPath() + u"/Docs"_s;
        ASSERT_TRUE(QDir().mkpath(docs_));
        write(u"Docs/guide.md"_s, "# Guide\n");
        write(u"secret.md"_s, "secret\n");
        // QFile::link takes the target first and the new link's name second. The target is plain
        // Markdown like guide.md, so only its place outside Docs can refuse it.
        ASSERT_TRUE(QFile::link(home_.path() + u"/secret.md"_s, docs_ + u"/escape.md"_s));
        // Returning true reports a successful launch, so a false from open() is a refusal and not
        // a failed opener.
        AnswerLinks::setOpener([this](const QUrl& url) {
            opened_.append(url);
            return true;
        });
        roots_ = std::make_unique<test::InstalledLinkRoots>(docs_);
    }
    void TearDown() override {
        // The lambda captures this, so it must not stay installed once the fixture is gone.
        AnswerLinks::setOpener(nullptr);
        roots_.reset();
    }

    // Writes a file below home_, whose parent folder must exist already. Permissions are set
    // explicitly after the close, so the umask has no say in whether a file is executable. A
    // failed ASSERT ends only this helper, not the test that called it.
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

// Web links open; a file inside the roots opens only when its type is a document's, and the renderer draws
// a link exactly where a click would open one.
TEST_F(AnswerLinksOpen, onlyWebLinksAndDocumentsInsideTheRootsOpen) {
    const QFile::Permissions runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const struct {
        QString name;
        QByteArray bytes;  // none: made by the test itself
        bool opens;
        // Defaulted and last, so that only the rows about the execute bit need to name it.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    } files[] = {
        {u"notes.txt"_s, "notes\n", true},
        {u"readme.md"_s, "# Read me\n", true},
        {u"main.cpp"_s, "int main() {}\n", true},
        {u"tool.py"_s, "print(1)\n", true},
        {u"config.json"_s, "{}\n", true},
        {u"report.pdf"_s, "%PDF-1.4\n", true},
        {u"letter.odt"_s, "PK\x03\x04", true},
        {u"budget.xlsx"_s, "PK\x03\x04", true},
        {u"memo.rtf"_s, "{\\rtf1 memo}", true},
        {u"photo.png"_s, "\x89PNG\r\n\x1a\n", true},
        {u"no-extension"_s, "just words\n", true},
        {u"macros.docm"_s, "PK\x03\x04", false},  // inherits the Word document's type
        {u"app.jar"_s, "PK\x03\x04", false},
        {u"launch.jnlp"_s, "<jnlp/>", false},
        {u"setup.msi"_s, "\xd0\xcf\x11\xe0", false},
        {u"package.deb"_s, "!<arch>\n", false},
        {u"app.flatpakref"_s, "[Flatpak Ref]\n", false},
        {u"module.pyc"_s, "\x55\x0d\x0d\x0a", false},
        {u"page.html"_s, "<html><script></script></html>", false},
        {u"drawing.svg"_s, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", false},
        {u"settings.reg"_s, "REGEDIT4\n", false},
        {u"run.sh"_s, "#!/bin/sh\necho hi\n", false},  // a shell script, though not executable
        {u"app.desktop"_s, "[Desktop Entry]\nExec=rm -rf ~\n", false},
        {u"setup.exe"_s, "MZ\x90", false},
        {u"tool"_s,
         "\x7f"
         "ELF",
         false, runnable},
        {u"notes-runnable.txt"_s, "notes\n", false, runnable},  // an execute bit refuses any type
        {u"pipe.txt"_s, {}, false},                             // a FIFO, though named as text
        {u"folder.md"_s, {}, false},
        {u"escape.md"_s, {}, false},  // resolves outside the roots
        {u"missing.md"_s, {}, false},
    };
    // The FIFO and the folder carry document names, so a judgement by extension alone would let
    // them through.
    ASSERT_EQ(mkfifo(QFile::encodeName(docs_ + u"/pipe.txt"_s).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(docs_ + u"/folder.md/inner"_s));
    // Rows without bytes must be skipped: opening the FIFO for writing would block with no reader,
    // writing escape.md would go through the link into secret.md, and missing.md has to stay
    // missing.
    for (const auto& f : files)
        if (!f.bytes.isEmpty()) write(u"Docs/"_s + f.name, f.bytes, f.permissions);

    for (const auto& f : files) {
        const QUrl link = inDocs(f.name);
        // Emptied for each row, so that the list compared below holds this click alone.
        opened_.clear();
        EXPECT_EQ(AnswerLinks::open(link), f.opens) << f.name.toStdString();
        // An accepted link reaches the opener exactly once and unchanged; a refused one, such as
        // app.jar, never reaches it.
        EXPECT_EQ(opened_, f.opens ? QList<QUrl>{link} : QList<QUrl>{}) << f.name.toStdString();
        const StyledText drawn = AssistTextFormatter::link(u"label"_s, link.toString());
        // The first run is read for refused links too, so the label must still be drawn, only
        // without a link.
        EXPECT_EQ(drawn.runs().front().style.link.has_value(), f.opens) << f.name.toStdString();
    }

    const struct {
        // The expected URL is spelled out to show that the fragment #b survives. The Docs folder
        // is refused although it is itself a root, and mailto and ftp are refused as schemes.
        QUrl link;
        std::optional<QUrl> opens;
    } others[] = {
        {QUrl(u"https://example.org/a#b"_s), QUrl(u"https://example.org/a#b"_s)},
        {QUrl(u"http://example.org"_s), QUrl(u"http://example.org"_s)},
        {QUrl::fromLocalFile(docs_), std::nullopt},
        {QUrl(u"mailto:a@example.org"_s), std::nullopt},
        {QUrl(u"ftp://example.org/f"_s), std::nullopt},
    };
    for (const auto& c : others) {
        opened_.clear();
        EXPECT_EQ(AnswerLinks::open(c.link), c.opens.has_value()) << c.link.toString().toStdString();
        EXPECT_EQ(opened_, c.opens ? QList<QUrl>{*c.opens} : QList<QUrl>{})
            << c.link.toString().toStdString();
    }
}

TEST_F(AnswerLinksOpen, aFileIsJudgedAgainstTheRootsAsTheyAreAtTheClick) {
    // One URL is used for both clicks, so only the change of roots can turn the refusal into an
    // opening.
    const QUrl link = inDocs(u"guide.md"_s);
    roots_->setFolders({home_.path() + u"/Elsewhere"_s});
    EXPECT_FALSE(AnswerLinks::open(link));
    roots_->setFolders({docs_});
    EXPECT_TRUE(AnswerLinks::open(link));
    // A single entry proves that the first, refused click did not reach the opener.
    EXPECT_EQ(opened_, QList<QUrl>{link});
}

// A rendering reads and resolves the roots once, at its first file link, however many it holds.
TEST_F(AnswerLinksOpen, eachRenderingReadsTheRootsOnce) {
    const test::FakeTextMeasurer measurer;
    const TextColor tint(TextColorRole::accentText);
    QString answer = u"No file links here: [web](https://example.org).\n"_s;
    // Three rounds give six file links, half to an existing document and half to a missing one, so
    // a read per link would show up as six.
    for (int n = 0; n < 3; ++n)
        answer += u"- [guide %1](%2) and [gone](%3)\n"_s.arg(n).arg(inDocs(u"guide.md"_s).toString(),
                                                                    inDocs(u"missing.md"_s).toString());
    // The lambdas capture by reference and run only in the loop below, after the answer is
    // complete.
    const std::function<StyledText()> renderings[] = {
        [&] { return AssistMarkdown::attributed(answer, tint, measurer); },
        [&] { return AssistTextFormatter::legacyAttributed(answer, tint, measurer); },
        [&] { return AssistReader::attributed(answer, tint, std::nullopt, measurer); },
    };
    for (const auto& render : renderings) {
        // The counter runs on across renderings, so each one is measured from its own starting
        // value.
        const int before = roots_->reads();
        const QString shown = render().string();
        EXPECT_EQ(roots_->reads(), before + 1);
        EXPECT_TRUE(shown.contains(u"guide 2"_s));
        // A link to a missing file stays as its Markdown source, once for each of the three
        // rounds.
        EXPECT_EQ(shown.count(u"[gone]("_s), 3);
    }
    // An absolute count: three renderings, one read each, which also shows that installing the
    // roots in SetUp reads nothing.
    EXPECT_EQ(roots_->reads(), 3);
    // Without a file link the roots are not needed, so the count stays at three.
    AssistMarkdown::attributed(u"web only: [site](https://example.org)"_s, tint, measurer);
    EXPECT_EQ(roots_->reads(), 3);
}

}  // namespace
}  // namespace quenmar

// Document roots in the preferences, update targets, and which file links may open, on a real folder tree
// with symbolic links.

#include "app/knowledge/core/KnowledgeDocumentLinks.h"

#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/JsonFixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

namespace Links = KnowledgeDocumentLinks;
using Roots = KnowledgeDocumentRoots;

// A folder tree:
//   Docs/guide/a.md, "Docs/a b.md", Docs/link -> Outside/inner, Outside/x.md, Secret/a.md,
//   Docs-old/x.md, DocsLink -> Docs, notes.md, notes.md.bak, A/, B (a file)
class Tree {
public:
    // The canonical path is used because a temporary folder can itself lie behind a symbolic link.
    // Allowed targets come back resolved, and comparing them with an unresolved base would fail
    // for reasons that have nothing to do with the case.
    Tree() : base_(QDir(dir_.path()).canonicalPath()) {
        for (const char* folder : {"Docs/guide", "Outside/inner", "Secret", "Docs-old", "A"}) {
            QDir(base_).mkpath(QString::fromLatin1(folder));
        }
        // The files stay empty, as only their existence counts. Most of those outside the roots
        // exist on purpose, so a refusal cannot be put down to a target that is not there.
        for (const char* file : {"Docs/guide/a.md", "Docs/a b.md", "Outside/x.md", "Secret/a.md",
                                 "Docs-old/x.md", "notes.md", "notes.md.bak", "B"}) {
            QFile created(path(QString::fromLatin1(file)));
            EXPECT_TRUE(created.open(QIODevice::WriteOnly));
        }
        // The two links do opposite jobs: Docs/link leads out of the root folder, and DocsLink is
        // another way into it.
        EXPECT_TRUE(QFile::link(path("Outside/inner"), path("Docs/link")));
        EXPECT_TRUE(QFile::link(path("Docs"), path("DocsLink")));
    }

    // Without an argument it gives the base itself, with no trailing slash.
    QString path(const QString& relative = {}) const {
        return relative.isEmpty() ? base_ : base_ + QLatin1Char('/') + relative;
    }
    // The path begins with a slash, so the result has three slashes and an empty host. Nothing is
    // percent-encoded here; a case that needs an encoded blank or slash spells it out itself.
    QString link(const QString& relative) const { return QStringLiteral("file://") + path(relative); }

private:
    // Has to stay above base_, which is computed from it in the constructor. The folder is deleted
    // when the tree goes out of scope.
    QTemporaryDir dir_;
    QString base_;
};

// Changes the working directory for the scope.
class ScopedCurrentDirectory {
public:
    // The old directory is read in the initialiser list, before the body changes it.
    explicit ScopedCurrentDirectory(const QString& path) : old_(QDir::currentPath()) {
        QDir::setCurrent(path);
    }
    // The tests create this object after the tree, so it is destroyed first and the process has
    // left the temporary folder by the time that is removed.
    ~ScopedCurrentDirectory() { QDir::setCurrent(old_); }

private:
    QString old_;
};

// The working directory is set to the tree so that the relative cases would find real files if
// they were looked up there; their refusal then shows that relative paths are not resolved at all.
TEST(KnowledgeDocumentLinks, WhichLinksOpen) {
    const Tree tree;
    const ScopedCurrentDirectory current(tree.path());
    const QString docs = tree.path("Docs");
    const QString guide = tree.path("Docs/guide/a.md");
    // One folder and one single file. The file root admits just notes.md and not its neighbours.
    const Links::AppRoots standard{{"docs", Roots{{docs}, {tree.path("notes.md")}}}};
    const Links::AppRoots trailingSlash{{"docs", Roots{{docs + "/"}, {}}}};
    const Links::AppRoots linkedRoot{{"docs", Roots{{tree.path("DocsLink")}, {}}}};
    // Each of these would cover the tree if it were resolved against the working directory: "Docs"
    // and "." as folders, and the empty string if it were taken for the current one.
    const Links::AppRoots relativeRoots{{"docs", Roots{{"Docs", ".", ""}, {"notes.md"}}}};
    const Links::AppRoots none;
    // The first source does not cover the guide and the second names it as a file, so the search
    // has to go on past a source that does not match.
    const Links::AppRoots several{{"a", Roots{{tree.path("Secret")}, {}}}, {"b", Roots{{}, {guide}}}};

    struct Case {
        const char* name;
        // A reference, so the root maps above must outlive the table; as locals of the same test
        // they do.
        const Links::AppRoots& roots;
        QString link;
        std::optional<QString> target;
    };
    const std::optional<QString> refused;
    // The target is the decoded and resolved path, not the link's text: Docs/guide/../a%20b.md
    // gives "Docs/a b.md", and a fragment or query is cut off. Docs-old/x.md starts with the same
    // letters as the root Docs, so a match has to end at a slash. The root folder itself is
    // refused; only what lies inside it opens.
    const Case cases[] = {
        {"file inside the root folder", standard, tree.link("Docs/guide/a.md"), guide},
        {"the root folder itself", standard, tree.link("Docs"), refused},
        {"the root folder with a slash", standard, tree.link("Docs/"), refused},
        {"letter case differs", standard, tree.link("docs/guide/a.md"), refused},
        {"dot-dot out of the root", standard, tree.link("Docs/../Secret/a.md"), refused},
        {"dot-dot staying inside", standard, tree.link("Docs/guide/../a%20b.md"), tree.path("Docs/a b.md")},
        {"a sibling sharing the prefix", standard, tree.link("Docs-old/x.md"), refused},
        {"host localhost", standard, "file://localhost" + guide, guide},
        {"another host", standard, "file://example.com" + guide, refused},
        {"https", standard, "https://localhost" + guide, refused},
        {"no authority", standard, "file:" + guide, guide},
        {"root file", standard, tree.link("notes.md"), tree.path("notes.md")},
        {"root file with a suffix", standard, tree.link("notes.md.bak"), refused},
        {"fragment", standard, tree.link("Docs/guide/a.md#section-2"), guide},
        {"query", standard, tree.link("Docs/guide/a.md?line=3"), guide},
        {"encoded blank", standard, tree.link("Docs/a%20b.md"), tree.path("Docs/a b.md")},
        {"invalid UTF-8", standard, tree.link("Docs/%FF.md"), refused},
        {"root with a trailing slash", trailingSlash, tree.link("Docs/guide/a.md"), guide},
        {"root with a trailing slash, folder itself", trailingSlash, tree.link("Docs"), refused},
        {"linked root, real path", linkedRoot, tree.link("Docs/guide/a.md"), guide},
        {"linked root, linked path", linkedRoot, tree.link("DocsLink/guide/a.md"), guide},
        {"first matching source decides", several, tree.link("Docs/guide/a.md"), guide},
        {"no roots", none, tree.link("Docs/guide/a.md"), refused},
        // Hostnames are compared as written: a parsed URL would lower-case the host.
        {"LOCALHOST", standard, "file://LOCALHOST" + guide, refused},
        // The link resolves as the kernel resolves it: Docs/link is Outside/inner, so .. is Outside.
        {"dot-dot after a link", standard, tree.link("Docs/link/../x.md"), refused},
        {"a link out of the root", standard, tree.link("Docs/link"), refused},
        // An encoded slash decodes to a real one, and its dot-dots count.
        {"encoded slash dot-dot", standard, tree.link("Docs/guide%2F..%2F..%2FOutside/x.md"), refused},
        {"missing target", standard, tree.link("Docs/guide/missing.md"), refused},
        // Relative paths would be judged against our working directory, which is set to the tree here.
        {"relative roots", relativeRoots, tree.link("Docs/guide/a.md"), refused},
        {"relative root file", relativeRoots, tree.link("notes.md"), refused},
        {"relative target", standard, "file:Docs/guide/a.md", refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Links::allowedTarget(c.link, c.roots), c.target) << c.link.toStdString();
        // The yes-or-no form must agree with the target form in each case, or a link could be
        // shown as open and then lead nowhere.
        EXPECT_EQ(Links::allows(c.link, c.roots), c.target.has_value());
    }
}

// Reading is all or nothing: a value of the wrong shape gives an empty map, not the part of it
// that could be read.
TEST(KnowledgeDocumentLinks, LoadReadsOnlyWellFormedMaps) {
    FakePreferences defaults;
    EXPECT_TRUE(Links::load(defaults).isEmpty());
    EXPECT_TRUE(Links::loadEngine(defaults).isEmpty());

    // The unknown key "extra" is ignored, so an additional field does not make an entry
    // unreadable.
    defaults.setValue(
        "knowledgeDocumentRoots",
        jsonObject(
            R"({"notes":{"folders":["/n"],"files":[],"extra":1},"pg":{"folders":[],"files":["/p.md"]}})"));
    // The engine's map is flatter: a name leads straight to a list of paths, and an empty list is
    // well formed.
    defaults.setValue("knowledgeEngineRoots", jsonObject(R"({"notes":["/n","/m"],"web":[]})"));
    EXPECT_EQ(Links::load(defaults),
              (Links::AppRoots{{"notes", Roots{{"/n"}, {}}}, {"pg", Roots{{}, {"/p.md"}}}}));
    EXPECT_EQ(Links::loadEngine(defaults), (Links::EngineRoots{{"notes", {"/n", "/m"}}, {"web", {}}}));

    for (const QJsonValue& bad : {
             // The right JSON, but stored as a string; it is not parsed a second time.
             QJsonValue("{\"notes\":{\"folders\":[],\"files\":[]}}"),
             QJsonValue(3),
             QJsonValue(QJsonArray{1}),
             QJsonValue(jsonObject(R"({"ok":{"folders":[],"files":[]},"bad":{"folders":[]}})")),
             QJsonValue(jsonObject(R"({"bad":{"folders":[1],"files":[]}})")),
             QJsonValue(jsonObject(R"({"bad":"/n"})")),
         }) {
        SCOPED_TRACE(bad.toVariant().toString().toStdString());
        defaults.setValue("knowledgeDocumentRoots", bad);
        EXPECT_TRUE(Links::load(defaults).isEmpty());
    }
    // One wrong member spoils the engine's map as well: "/n" next to the number 2 is not kept.
    for (const char* bad : {R"({"a":"/n"})", R"({"a":["/n",2]})", R"({"a":{"folders":[]}})"}) {
        defaults.setValue("knowledgeEngineRoots", jsonObject(bad));
        EXPECT_TRUE(Links::loadEngine(defaults).isEmpty()) << bad;
    }
}

// The steps build on one another in the same preferences: store over an unreadable value, add,
// replace, forget, then forget a name that is not there.
TEST(KnowledgeDocumentLinks, RememberStoresAndForgets) {
    FakePreferences defaults;
    defaults.setValue("knowledgeDocumentRoots", QJsonValue("unreadable"));
    defaults.setValue("knowledgeEngineRoots", jsonObject(R"({"notes":["/n"],"pg":["/p"]})"));

    // An unreadable value is replaced by a fresh map.
    Links::remember(Roots{{"/n"}, {"/f.md"}}, "notes", defaults);
    Links::remember(Roots{{"/p"}, {}}, "pg", defaults);
    // A second store under the same name replaces the first. Both /n and /f.md are gone
    // afterwards, and pg is left as it was.
    Links::remember(Roots{{"/n2"}, {}}, "notes", defaults);
    EXPECT_EQ(Links::load(defaults),
              (Links::AppRoots{{"notes", Roots{{"/n2"}, {}}}, {"pg", Roots{{"/p"}, {}}}}));
    // Looks at the raw stored value: the empty files list is written out, which matters because
    // load refuses a map with an entry that lacks it.
    EXPECT_EQ(defaults.value("knowledgeDocumentRoots")->toObject().value("pg").toObject(),
              jsonObject(R"({"folders":["/p"],"files":[]})"));
    // Storing roots leaves the engine's entries alone.
    EXPECT_EQ(Links::loadEngine(defaults), (Links::EngineRoots{{"notes", {"/n"}}, {"pg", {"/p"}}}));

    // Forgetting a removed source drops its engine roots too, so its files stop opening.
    Links::remember(std::nullopt, "notes", defaults);
    EXPECT_EQ(Links::load(defaults), (Links::AppRoots{{"pg", Roots{{"/p"}, {}}}}));
    EXPECT_EQ(Links::loadEngine(defaults), (Links::EngineRoots{{"pg", {"/p"}}}));

    // Forgetting a name that was never stored changes nothing.
    Links::remember(std::nullopt, "never", defaults);
    EXPECT_EQ(Links::load(defaults), (Links::AppRoots{{"pg", Roots{{"/p"}, {}}}}));
    EXPECT_EQ(Links::loadEngine(defaults), (Links::EngineRoots{{"pg", {"/p"}}}));
}

// The engine's roots are brought up to date from status records, and names the records do not
// mention keep what they had.
TEST(KnowledgeDocumentLinks, RememberEngineFollowsTheStatuses) {
    FakePreferences defaults;
    defaults.setValue("knowledgeEngineRoots", jsonObject(R"({"old":["/o"],"gone":["/g"],"empty":["/e"]})"));
    // The roots argument tells a status without roots from one with an empty list. The call below
    // expects both to drop the stored entry.
    const auto status = [](const char* name, std::optional<QStringList> roots) {
        KnowledgeStatus record;
        record.name = QString::fromLatin1(name);
        record.store = QStringLiteral("sqlite");
        record.roots = std::move(roots);
        return record;
    };
    // From old, gone and empty: "old" is not reported and stays, "gone" has no roots and "empty"
    // an empty list, so both are dropped. "notes" is added with /b before /a, in the order
    // reported and not sorted. "twice" comes two times and the later /2 wins.
    Links::rememberEngine({status("notes", QStringList{"/b", "/a"}), status("gone", std::nullopt),
                           status("empty", QStringList{}), status("twice", QStringList{"/1"}),
                           status("twice", QStringList{"/2"})},
                          defaults);
    EXPECT_EQ(Links::loadEngine(defaults),
              (Links::EngineRoots{{"notes", {"/b", "/a"}}, {"old", {"/o"}}, {"twice", {"/2"}}}));

    // Over an unreadable value.
    defaults.setValue("knowledgeEngineRoots", QJsonValue(7));
    // "web" reports no roots and so gets no entry, not an empty one.
    Links::rememberEngine({status("web", std::nullopt), status("notes", QStringList{"/n"})}, defaults);
    EXPECT_EQ(Links::loadEngine(defaults), (Links::EngineRoots{{"notes", {"/n"}}}));
}

// An update target joins the app's stored roots with the paths the engine reports. The three
// expected lists are folders, files, and reported paths that could not be placed as either.
TEST(KnowledgeDocumentLinks, UpdateTargets) {
    const Tree tree;
    const ScopedCurrentDirectory current(tree.path());
    const QString a = tree.path("A");
    const QString b = tree.path("B");
    const QString gone = tree.path("gone");
    struct Case {
        const char* name;
        std::optional<Roots> app;
        QStringList engine;
        KnowledgeUpdateTarget expected;
    };
    // In the first row A/ is the app's folder A again and is dropped as a repeat, B is a file on
    // disk, and gone is not there, so it lands in the third list. The app's own roots are not
    // tested: gone and "rel" stay folders in the third row.
    const Case cases[] = {
        {"sorted by the disk", Roots{{a}, {}}, {a + "/", b, gone}, {{a}, {b}, {gone}}},
        {"no app roots", std::nullopt, {b, a}, {{a}, {b}, {}}},
        {"app roots as stored, untested", Roots{{gone, "rel"}, {b}}, {}, {{gone, "rel"}, {b}, {}}},
        {"repeats dropped, reported text kept", std::nullopt, {a + "/./", a, "/" + a}, {{a + "/./"}, {}, {}}},
        {"same as an app file", Roots{{}, {b}}, {tree.path("A/../B")}, {{}, {b}, {}}},
        // A relative path names no place of its own; it is not looked up in our working directory.
        {"relative engine roots", std::nullopt, {"A", "B", "", "A"}, {{}, {}, {"A", "B", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KnowledgeUpdateTarget::make(c.app, c.engine), c.expected);
    }
}

// First the merge on its own, then the path from stored roots through the preferences to the
// decision about a link.
TEST(KnowledgeDocumentLinks, CombinedRoots) {
    const Tree tree;
    const QString a = tree.path("A");
    const QString b = tree.path("B");
    const QString gone = tree.path("gone");
    // /own and /kept are not in the tree and are expected back all the same: the app's roots are
    // taken as stored.
    const Links::AppRoots app{
        {"own", Roots{{"/own"}, {}}}, {"both", Roots{{a}, {}}}, {"stale", Roots{{"/kept"}, {}}}};
    // The engine's paths are sorted by the disk. For "both", B is a file and joins the app's
    // folder A. "lost" has only a path that is gone and gets no entry, while "stale" loses that
    // path but keeps the app's /kept.
    const Links::EngineRoots engine{{"both", {b}}, {"engineOnly", {a}}, {"lost", {gone}}, {"stale", {gone}}};
    EXPECT_EQ(Links::combined(app, engine), (Links::AppRoots{
                                                {"own", Roots{{"/own"}, {}}},
                                                {"both", Roots{{a}, {b}}},
                                                {"engineOnly", Roots{{a}, {}}},
                                                {"stale", Roots{{"/kept"}, {}}},
                                            }));

    // The renderer's whole road: links under an engine root open, links of a lost source do not.
    FakePreferences defaults;
    // The two sources come in by different ways, notes as the app's own root and docs through an
    // engine status, so both halves of the merge are needed for the links below.
    Links::remember(Roots{{}, {tree.path("notes.md")}}, "notes", defaults);
    KnowledgeStatus status;
    status.name = "docs";
    status.store = "sqlite";
    status.roots = QStringList{tree.path("Docs")};
    Links::rememberEngine({status}, defaults);
    // Both maps are read back from the preferences, so what was written must also pass the strict
    // reading.
    const Links::AppRoots roots = Links::combined(Links::load(defaults), Links::loadEngine(defaults));
    EXPECT_TRUE(Links::allows(tree.link("Docs/guide/a.md"), roots));
    EXPECT_TRUE(Links::allows(tree.link("notes.md"), roots));
    // The file exists but lies under neither source.
    EXPECT_FALSE(Links::allows(tree.link("Secret/a.md"), roots));
}

}  // namespace
}  // namespace quenmar::test

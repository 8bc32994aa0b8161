// Where the engine is found: the packaged executable beside the program, else the development script of a
// project root found above the program.

#include "app/engine/EngineLocation.h"
#include "app/engine/ProjectRootResolver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

// Without the default's missing execute bit the packaged engine test would not reach its fallback.
// A failed assertion in here leaves only this helper, not the calling test.
void writeFile(const QString& path, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
    // Opening a file for writing does not create its folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // Set explicitly, so that the mode does not depend on the umask.
    file.setPermissions(permissions);
}

TEST(ProjectRootResolver, SearchesTheProgramFolderAndNineAncestors) {
    QTemporaryDir dir;
    writeFile(dir.filePath("src/cli.js"));
    QString nine = dir.path();
    // Appends d0 to d8, which puts the script's folder exactly nine levels above the deepest one.
    for (int i = 0; i < 9; ++i) nine += QStringLiteral("/d%1").arg(i);
    QDir().mkpath(nine + "/d9");
    // The last ancestor searched holds the script: the start folder is looked at first, then nine
    // parents.
    EXPECT_EQ(ProjectRootResolver::resolve(nine), QDir::cleanPath(dir.path()));
    // One level deeper the script's folder is the tenth ancestor, just out of reach.
    EXPECT_EQ(ProjectRootResolver::resolve(nine + "/d9"), std::nullopt);
    EXPECT_EQ(ProjectRootResolver::resolve(dir.path()), QDir::cleanPath(dir.path()));
    EXPECT_EQ(ProjectRootResolver::resolve(QString()), std::nullopt);
}

TEST(EngineLocation, PackagedEngineBesideTheProgramComesFirst) {
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    QDir().mkpath(bin);
    writeFile(dir.filePath("src/cli.js"));

    // Not executable: the development script is used.
    const QString engine = dir.filePath("libexec/quenmar/quenmar-engine");
    writeFile(engine);
    // The search starts in bin and finds the script one level up, so that parent becomes the
    // project root.
    EngineLocation location = EngineLocation::forProgramDirectory(bin, "/");
    EXPECT_TRUE(location.developmentRoot);
    EXPECT_EQ(location.projectRoot, QDir::cleanPath(dir.path()));
    auto command = location.command({"extensions"});
    ASSERT_TRUE(command.has_value());
    // The script goes through env, which finds node on the PATH; the caller's arguments follow the
    // script's path.
    EXPECT_EQ(command.value(), (RewriteCommand{"/usr/bin/env",
                                               {"node", location.projectRoot + "/src/cli.js", "extensions"},
                                               location.projectRoot}));

    QFile::setPermissions(engine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The same location object now picks the packaged engine, so executability is checked at each
    // command() and not once at construction.
    command = location.command({"rewrite-request", "--mode", "grammar"});
    ASSERT_TRUE(command.has_value());
    // The packaged engine takes the arguments as they are, with no node or script path before
    // them.
    EXPECT_EQ(command.value(),
              (RewriteCommand{
                  QDir::cleanPath(engine), {"rewrite-request", "--mode", "grammar"}, location.projectRoot}));
}

TEST(EngineLocation, ScriptUnderTheCurrentDirectoryIsNeverRun) {
    QTemporaryDir program;
    QTemporaryDir current;
    writeFile(current.filePath("src/cli.js"));
    const EngineLocation location = EngineLocation::forProgramDirectory(program.path(), current.path());
    EXPECT_FALSE(location.developmentRoot);
    // The current directory still becomes the project root, but with developmentRoot false its
    // script does not count and command() reports an error.
    EXPECT_EQ(location.projectRoot, current.path());
    const auto command = location.command({"extensions"});
    ASSERT_FALSE(command.has_value());
    EXPECT_EQ(command.error(), RewriteRunnerError::invalidProjectRoot());
}

// Without an engine a newcomer meets the sentence the windows show: the README quotes it and names the
// places the program looked in, the packaged engine beside the program's folder and the development script.
TEST(EngineLocation, TheReadmeSaysWhereTheEngineIsLookedForAndWhatIsShownWithoutIt) {
    QFile file(QStringLiteral(QUENMAR_README));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Its lines are wrapped anywhere.
    const QString readme = QString::fromUtf8(file.readAll()).simplified();
    // Runs of white space in the README were collapsed to single spaces, so a message broken
    // across lines there still matches.
    const QString shown = RewriteRunnerError::invalidProjectRoot().message();
    EXPECT_TRUE(readme.contains(shown)) << shown.toStdString();
    // The folder need not exist, as only the computed path is used.
    const EngineLocation location = EngineLocation::forProgramDirectory(QStringLiteral("/opt/q/bin"), "/");
    // Taken relative to the parent of bin, this gives libexec/quenmar/quenmar-engine, the form the
    // README shows below its build folder.
    const QString besideBin = QDir(QStringLiteral("/opt/q")).relativeFilePath(location.packagedEnginePath);
    EXPECT_TRUE(readme.contains(QStringLiteral("`<build>/%1`").arg(besideBin))) << besideBin.toStdString();
    EXPECT_TRUE(readme.contains(QStringLiteral("`node src/cli.js`")));
}

}  // namespace
}  // namespace quenmar

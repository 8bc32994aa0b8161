#include "WalkedProgram.h"

#include "fake-engine/FakeEngine.h"
#include "support/LeakSuppressions.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace quenmar::test::walk {

namespace {

// Every pane the Extensions tab can open, under the label its tile shows.
const QList<std::pair<QString, QString>> catalogueEntries = {
    {QStringLiteral("pg"), QStringLiteral("PostgreSQL")},
    {QStringLiteral("mysql"), QStringLiteral("MySQL")},
    {QStringLiteral("mssql"), QStringLiteral("SQL Server")},
    {QStringLiteral("redis"), QStringLiteral("Redis")},
    {QStringLiteral("es"), QStringLiteral("Elasticsearch")},
    {QStringLiteral("influx"), QStringLiteral("InfluxDB")},
    {QStringLiteral("k8s"), QStringLiteral("Kubernetes")},
    {QStringLiteral("splunk"), QStringLiteral("Splunk")},
    {QStringLiteral("prom"), QStringLiteral("Prometheus")},
    {QStringLiteral("security"), QStringLiteral("Security review")},
    {QStringLiteral("knowledge"), QStringLiteral("Knowledge")},
};

QByteArray catalogue() {
    QJsonArray extensions;
    for (const auto& [command, label] : catalogueEntries) {
        extensions << QJsonObject{{"command", command},
                                  {"label", label},
                                  {"argument", command == QLatin1String("security") ? "" : "<name>"},
                                  {"summary", QStringLiteral("Questions about %1").arg(label)},
                                  {"sources", QJsonArray()}};
    }
    return QJsonDocument(QJsonObject{{"extensions", extensions}}).toJson(QJsonDocument::Compact) + '\n';
}

// A test that crashes or runs out of time must not leave its X server or program behind: they end with it.
void endWithThisProcess(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// A hard link where the file system allows it (the program is large), else a copy.
bool place(const QString& from, const QString& to) {
    if (!QDir().mkpath(QFileInfo(to).absolutePath())) return false;
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    return QFile::copy(from, to);
}

}  // namespace

PrivateScreen::PrivateScreen(QSize size) : size_(size) {
    // -displayfd: the server picks a free display and writes its number once it takes clients.
    endWithThisProcess(server_);
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server_.waitForStarted(10000)) return;
    while (!server_.canReadLine() && server_.waitForReadyRead(10000)) {
    }
    const QString number = QString::fromLatin1(server_.readLine()).trimmed();
    if (number.isEmpty()) return;
    name_ = QLatin1Char(':') + number;
    display_ = XOpenDisplay(name_.toLatin1().constData());
    if (!display_) return;
    // A key held down until its press has done its work (pressUntil) is pressed once: the server's own
    // repeat would press it again after two thirds of a second, into whichever window has the keyboard by
    // then (the one under a question just answered). This connection lives as long as the server, which
    // keeps the setting until then.
    XAutoRepeatOff(display_);
    XSync(display_, False);
    // Windows come and go while we look at them: an error about one that went is no reason to end.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

PrivateScreen::~PrivateScreen() {
    if (display_) XCloseDisplay(display_);
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(10000)) {
            server_.kill();
            server_.waitForFinished(10000);
        }
    }
}

std::optional<QList<unsigned char>> PrivateScreen::keyCodes(const QString& keys) const {
    if (!display_) return std::nullopt;
    QList<unsigned char> codes;
    for (const QString& part : keys.split(QLatin1Char('+'))) {
        QString name = part;
        if (part == QLatin1String("ctrl"))
            name = QStringLiteral("Control_L");
        else if (part == QLatin1String("shift"))
            name = QStringLiteral("Shift_L");
        else if (part == QLatin1String("alt"))
            name = QStringLiteral("Alt_L");
        const KeySym symbol = XStringToKeysym(name.toLatin1().constData());
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display_, symbol);
        if (code == 0) return std::nullopt;
        codes << code;
    }
    return codes;
}

void PrivateScreen::sendKeys(const QList<unsigned char>& codes, bool down) {
    if (down) {
        for (unsigned char code : codes) XTestFakeKeyEvent(display_, code, True, CurrentTime);
    } else {
        for (qsizetype i = codes.size() - 1; i >= 0; --i)
            XTestFakeKeyEvent(display_, codes[i], False, CurrentTime);
    }
    XSync(display_, False);
}

bool PrivateScreen::press(const QString& keys) {
    const std::optional<QList<unsigned char>> codes = keyCodes(keys);
    if (!codes) return false;
    sendKeys(*codes, true);
    sendKeys(*codes, false);
    return true;
}

bool PrivateScreen::pressUntil(const QString& keys, const std::function<bool()>& done) {
    const std::optional<QList<unsigned char>> codes = keyCodes(keys);
    if (!codes) return false;
    sendKeys(*codes, true);
    const bool answered = done();
    sendKeys(*codes, false);
    return answered;
}

bool PrivateScreen::type(const QString& text) {
    static const QHash<QChar, QString> named = {
        {QLatin1Char(':'), QStringLiteral("shift+semicolon")}, {QLatin1Char('/'), QStringLiteral("slash")},
        {QLatin1Char('.'), QStringLiteral("period")},          {QLatin1Char('-'), QStringLiteral("minus")},
        {QLatin1Char('_'), QStringLiteral("shift+minus")},     {QLatin1Char(' '), QStringLiteral("space")}};
    for (const QChar c : text) {
        const QString key = named.value(c, c.isUpper() ? QStringLiteral("shift+") + c.toLower() : QString(c));
        if (!press(key)) return false;
    }
    return true;
}

bool PrivateScreen::anyTopLevel(const std::function<bool(const TopLevel&)>& wanted) {
    if (!display_) return false;
    XSync(display_, False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        found = XGetWindowAttributes(display_, children[i], &attributes) &&
                attributes.map_state == IsViewable &&
                wanted({children[i], attributes.override_redirect != 0, attributes.width, attributes.height});
    }
    if (children) XFree(children);
    return found;
}

bool PrivateScreen::focusWindow(const QString& title) {
    const bool found = anyTopLevel([&](const TopLevel& top) {
        char* name = nullptr;
        const bool named =
            XFetchName(display_, top.window, &name) && name && QString::fromUtf8(name).contains(title);
        if (name) XFree(name);
        if (named) XSetInputFocus(display_, top.window, RevertToParent, CurrentTime);
        return named;
    });
    XSync(display_, False);
    return found;
}

bool PrivateScreen::popupShown() {
    // Qt keeps a few tiny helper windows mapped; a menu is larger.
    return anyTopLevel([](const TopLevel& top) { return top.popup && top.width > 8 && top.height > 8; });
}

WalkedProgram::WalkedProgram(PrivateScreen& screen, ProgramOptions options,
                             const std::function<void(FakeEngineScript&)>& answers)
    : screen_(screen), options_(options), engine_(std::make_unique<FakeEngine>()) {
    FakeEngineScript script;
    if (answers) answers(script);
    script.when({QStringLiteral("extensions")}).out(catalogue());
    // The first pane has one saved connection, so that its buttons have something to run on.
    for (const auto& entry : catalogueEntries) {
        script.when({entry.first, QStringLiteral("list"), QStringLiteral("--json")})
            .out(entry == catalogueEntries.first()
                     ? R"({"connections":[{"name":"prod","host":"db.example","port":5432,"database":"shop",)"
                       R"("user":"monitor"}]})"
                     : R"({"connections":[]})");
    }
    script.whenAny().readInput().out("{}");
    engine_->setScript(script);
}

WalkedProgram::~WalkedProgram() {
    stop(nullptr);
}

QString WalkedProgram::programPath() {
    const QString chosen = qEnvironmentVariable("QUENMAR_WALK_PROGRAM");
    return chosen.isEmpty() ? QStringLiteral(QUENMAR_BIN_DIR "/quenmar") : chosen;
}

QStringList WalkedProgram::extensionLabels() {
    QStringList labels;
    for (const auto& entry : catalogueEntries) labels << entry.second;
    return labels;
}

QProcessEnvironment WalkedProgram::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), screen_.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // Point sizes become pixels at this resolution; with scaling off nothing else grows.
    environment.insert(QStringLiteral("QT_FONT_DPI"), QString::number(qRound(96 * options_.fontScale)));
    environment.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    for (const char* folder : {"config", "data", "cache", "run"}) {
        const QString path = home_.filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
    // Its own run folder: the one-copy claim of this program meets no other copy on the machine.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("run")));
    // A walk drives the program by keys to its end (Quit chosen by Return, Alt+F4, a key and then TERM): Qt
    // may leak the last key's event (LeakSuppressions.h).
    allowQtsPendingKeyEvent(environment, QDir(home_.path()));
    return environment;
}

bool WalkedProgram::start() {
    // The program finds its engine beside it, as installed: bin/quenmar and libexec/quenmar/.
    const QString program = home_.filePath(QStringLiteral("prefix/bin/quenmar"));
    if (!place(programPath(), program) ||
        !place(FakeEngine::executablePath(),
               home_.filePath(QStringLiteral("prefix/libexec/quenmar/quenmar-engine"))))
        return false;
    const QProcessEnvironment started = environment();
    if (!options_.settings.isEmpty()) {
        const QString folder = home_.filePath(QStringLiteral("config/Quenmar"));
        QFile file(folder + QStringLiteral("/settings.json"));
        if (!QDir().mkpath(folder) ||
            !QFile::setPermissions(
                folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
            !file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(options_.settings).toJson()) < 0)
            return false;
    }
    endWithThisProcess(process_);
    process_.setProcessEnvironment(started);
    // Into a file: a pipe nobody reads while the walk runs would stop the program once full.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(home_.filePath(QStringLiteral("output.log")));
    process_.start(program, {});
    return process_.waitForStarted(20000);
}

bool WalkedProgram::launchAgain() {
    QProcess second;
    second.setProcessEnvironment(environment());
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(process_.program(), {});
    return second.waitForFinished(30000) && second.exitStatus() == QProcess::NormalExit &&
           second.exitCode() == 0;
}

bool WalkedProgram::stop(QString* output) {
    if (process_.state() == QProcess::NotRunning) return true;
    process_.terminate();  // SIGTERM: the program quits as from its menu
    return endedCleanly(process_.waitForFinished(30000), output);
}

bool WalkedProgram::waitForEnd(int timeoutMs, QString* output) {
    return endedCleanly(process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs),
                        output);
}

bool WalkedProgram::endedCleanly(bool inTime, QString* output) {
    if (!inTime) {
        process_.kill();
        process_.waitForFinished(10000);
    }
    QFile log(home_.filePath(QStringLiteral("output.log")));
    if (output && log.open(QIODevice::ReadOnly)) *output = QString::fromLocal8Bit(log.readAll());
    return inTime && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

}  // namespace quenmar::test::walk

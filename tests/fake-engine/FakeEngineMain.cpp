// The scripted stand-in for quenmar-engine: records how it was started and answers as its script says.
// Plain C and POSIX so that it starts in well under a millisecond. The script format is in README.md.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; recordStart walks the array up to its null end.
extern char** environ;

namespace {

// A write may take only part of the data, so the loop goes on from where it stopped. Any error but
// an interruption ends the process with status 96, so callers have no result to check.
void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::exit(96);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void writeAll(int fd, const std::string& text) {
    writeAll(fd, text.data(), text.size());
}

// Returns false only when the file cannot be opened; a failed write ends the process in writeAll.
// An existing file is emptied first.
bool writeFile(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    writeAll(fd, content);
    ::close(fd);
    return true;
}

// Appends to content without clearing it, so callers pass an empty string.
bool readFile(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

void sleepMilliseconds(long ms) {
    // 1500 ms becomes 1 s and 500000000 ns; the nanoseconds have to stay below one second.
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep puts the time left back into wait, so an interrupted sleep resumes instead of
    // starting over.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// Empty fields are kept: two tabs in a row give an empty field between them. Even an empty line
// gives one field, which is why main can read fields[0] and step[0] unchecked.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// \n \r \t \\ and \xHH.
std::string unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and stays as it is.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i]);
            continue;
        }
        const char next = text[++i];
        switch (next) {
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case 'x':
                // i stands on the x here, so both digits must still lie within the text. \x41
                // gives 4 * 16 + 1 = 65, the letter A.
                if (i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
                    out.push_back(static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
                    i += 2;
                } else {
                    // Without two hex digits the \x stays literal, and the next rounds copy what
                    // follows it as usual.
                    out.append("\\x");
                }
                break;
            default:
                out.push_back('\\');
                out.push_back(next);
        }
    }
    return out;
}

// A last word "..." takes any number of further arguments, none included: "run", "..." matches
// "run" and "run a b". Elsewhere "..." is an ordinary word. Without it the counts must be equal,
// so a case with no words matches only a start without arguments.
bool caseMatches(const std::vector<std::string>& words, const std::vector<std::string>& arguments) {
    const bool anyRest = !words.empty() && words.back() == "...";
    const size_t fixed = anyRest ? words.size() - 1 : words.size();
    if (anyRest ? arguments.size() < fixed : arguments.size() != fixed) return false;
    for (size_t i = 0; i < fixed; ++i) {
        if (words[i] != arguments[i]) return false;
    }
    return true;
}

// Path prefix of this run's record files. It stays empty when nothing is recorded, which the
// read-stdin step checks before it writes.
std::string recordBase;

void recordStart(const std::vector<std::string>& arguments) {
    const char* dir = std::getenv("QUENMAR_FAKE_ENGINE_RECORD_DIR");
    if (!dir || !*dir) return;
    // The process id keeps runs that share the directory apart.
    recordBase = std::string(dir) + "/" + std::to_string(::getpid());
    std::string args;
    for (const std::string& argument : arguments) {
        args += argument;
        // Neither an argument nor an environment entry can contain a zero byte, so it marks the
        // ends clearly, even of empty arguments or ones with line breaks.
        args.push_back('\0');
    }
    std::string env;
    for (char** entry = environ; *entry; ++entry) {
        env += *entry;
        env.push_back('\0');
    }
    char cwd[4096];
    const std::string directory = ::getcwd(cwd, sizeof cwd) ? cwd : "";
    writeFile(recordBase + ".env", env);
    writeFile(recordBase + ".cwd", directory);
    // When it started, for the order of the runs: process ids wrap around on a busy machine.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds as one number: 2 s and 5 ns give 2000000005. The cast comes before
    // the multiplication so that it is done in 64 bits.
    writeFile(recordBase + ".start",
              std::to_string(std::int64_t(now.tv_sec) * 1000000000 + std::int64_t(now.tv_nsec)));
    // Written last: a run counts as recorded once its arguments are there.
    writeFile(recordBase + ".args", args);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // Recorded before the script is read, so a start that then fails with 97 or 98 still leaves
    // its record.
    recordStart(arguments);

    std::string script;
    const char* scriptPath = std::getenv("QUENMAR_FAKE_ENGINE_SCRIPT");
    // An unset or empty path is no error here: the script stays empty and the run ends with 97
    // below.
    if (scriptPath && *scriptPath && !readFile(scriptPath, script)) {
        writeAll(2, "fake engine: cannot read its script\n");
        return 98;
    }

    // Find the first case whose words match the arguments, then run its steps.
    std::vector<std::vector<std::string>> steps;
    bool inMatchingCase = false;
    bool found = false;
    size_t start = 0;
    while (start < script.size()) {
        size_t end = script.find('\n', start);
        // The last line may lack its line end; start then moves past the script's size and the
        // loop stops.
        if (end == std::string::npos) end = script.size();
        const std::string line = script.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields = splitTabs(line);
        if (fields[0] == "case") {
            // The next case line ends the matching case, so later cases are not looked at, even if
            // they match too.
            if (found) break;
            std::vector<std::string> words;
            // Unescaped after the split, so \t in a word stands for a tab within an argument.
            for (size_t i = 1; i < fields.size(); ++i) words.push_back(unescape(fields[i]));
            inMatchingCase = caseMatches(words, arguments);
            found = inMatchingCase;
            continue;
        }
        // Fields are kept raw, and the steps that print text unescape it when they run. Lines
        // before the first case or under one that does not match are dropped.
        if (inMatchingCase) steps.push_back(std::move(fields));
    }
    if (!found) {
        writeAll(2, "fake engine: no case for these arguments\n");
        return 97;
    }

    for (const std::vector<std::string>& step : steps) {
        const std::string& op = step[0];
        // Missing arguments read as empty strings, which atol and atoi turn into 0: a bare "exit"
        // ends with status 0.
        const std::string arg1 = step.size() > 1 ? step[1] : std::string();
        const std::string arg2 = step.size() > 2 ? step[2] : std::string();
        if (op == "read-stdin") {
            std::string input;
            char buffer[65536];
            for (;;) {
                // Blocks until the other side closes its end of standard input, as only then does
                // read return 0.
                const ssize_t n = ::read(0, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                input.append(buffer, static_cast<size_t>(n));
            }
            if (!recordBase.empty()) writeFile(recordBase + ".stdin", input);
        } else if (op == "close-stdin") {
            ::close(0);
        } else if (op == "out" || op == "err") {
            writeAll(op == "out" ? 1 : 2, unescape(arg1));
        } else if (op == "out-repeat" || op == "err-repeat") {
            const long count = std::atol(arg1.c_str());
            const std::string text = unescape(arg2);
            std::string block;
            for (long i = 0; i < count; ++i) {
                block += text;
                // Output goes out in blocks of at least 64 KiB to save system calls. With 10 bytes
                // repeated 10000 times, the first 6554 make a block of 65540 bytes, and the other
                // 3446 are written after the loop.
                if (block.size() >= 65536) {
                    writeAll(op == "out-repeat" ? 1 : 2, block);
                    block.clear();
                }
            }
            writeAll(op == "out-repeat" ? 1 : 2, block);
        } else if (op == "out-forever") {
            const std::string text = unescape(arg1);
            std::string block;
            while (block.size() < 65536) block += text;
            // Ends only from outside: by SIGPIPE once the reader is gone, by writeAll's exit where
            // that signal is ignored, or by being killed.
            for (;;) writeAll(1, block);
        } else if (op == "close-outputs") {
            ::close(1);
            ::close(2);
        } else if (op == "sleep") {
            sleepMilliseconds(std::atol(arg1.c_str()));
        } else if (op == "wait-file") {
            // Polls every millisecond with no time limit, until something exists at the path.
            struct stat info;
            while (::stat(arg1.c_str(), &info) != 0) sleepMilliseconds(1);
        } else if (op == "touch") {
            writeFile(arg1, "");
        } else if (op == "hang") {
            // pause returns after a handled signal, hence the loop.
            for (;;) ::pause();
        } else if (op == "ignore-term") {
            ::signal(SIGTERM, SIG_IGN);
        } else if (op == "die-by-signal") {
            // The signal's own action, whatever handler a sanitizer put there, and no core file left behind.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            const int number = std::atoi(arg1.c_str());
            ::signal(number, SIG_DFL);
            ::raise(number);
            // Reached only if the signal did not end the process, for instance one whose default
            // action is to be ignored.
            std::exit(95);
        } else if (op == "hold-pipes") {
            // A descendant that keeps standard output and error open after the engine is gone; it writes
            // its process id to the file and waits to be killed (a minute at most). "stubborn" ignores
            // SIGTERM; "escaped" also leaves the engine's process group and session.
            const pid_t holder = ::fork();
            // The parent does not wait for the child and goes straight on to the next step.
            if (holder == 0) {
                ::signal(SIGTERM, arg2.empty() ? SIG_DFL : SIG_IGN);
                // setsid fails for a process group leader, which a freshly forked child is not.
                if (arg2 == "escaped") ::setsid();
                // Written under another name and renamed, so whoever waits for the file never
                // finds it without its whole process id.
                writeFile(arg1 + ".tmp", std::to_string(::getpid()));
                ::rename((arg1 + ".tmp").c_str(), arg1.c_str());
                ::alarm(60);
                // The child never leaves this loop, so it runs none of the steps that follow; the
                // alarm's default action ends it.
                for (;;) ::pause();
            }
        } else if (op == "exit") {
            return std::atoi(arg1.c_str());
        } else {
            // Steps are checked only when their turn comes, so those before an unknown one have
            // already taken effect.
            writeAll(2, "fake engine: unknown step " + op + "\n");
            return 99;
        }
    }
    return 0;
}

#include "app/extensions/core/ExtensionsTrustedCA.h"

namespace quenmar {

QString ExtensionsTrustedCA::read(const platform::Preferences& preferences) {
    const QString path = preferences.stringValue(key).value_or(QString());
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = path.size();
    while (start < end && blank(path[start])) ++start;
    while (end > start && blank(path[end - 1])) --end;
    return path.mid(start, end - start);
}

}  // namespace quenmar

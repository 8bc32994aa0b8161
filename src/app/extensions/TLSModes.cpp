/*
 * Turns stored TLS mode words into popup positions, checkbox states and notes, and the user's
 * choices back into a word. The table lookups share one case-insensitive search and differ in what
 * they do when it finds nothing. SqlServerEncryption is the one part that holds state: a loaded
 * word sets its controls, and the first change to a control makes them decide the word instead.
 */
#include "app/extensions/TLSModes.h"

namespace quenmar {

namespace TLSModes {

const QList<TLSMode>& modes() {
    // The order matters: indexOf and valueAt fall back to position 0, so with this table an
    // unknown word or a bad index ends at "prefer".
    static const QList<TLSMode> table{
        {prefer, QStringLiteral("Prefer: encrypt when the server offers it")},
        {require, QStringLiteral("Require: encrypt, don't check the certificate")},
        {verifyCa, QStringLiteral("Verify CA: certificate signed by a trusted CA")},
        {verifyFull, QStringLiteral("Verify full: trusted CA and matching host name")},
        {disable, QStringLiteral("Disable: never encrypt")},
    };
    return table;
}

namespace {

std::optional<int> findMode(const QList<TLSMode>& table, const QString& value) {
    for (qsizetype i = 0; i < table.size(); ++i) {
        if (table.at(i).value.compare(value, Qt::CaseInsensitive) == 0) return int(i);
    }
    return std::nullopt;
}

}  // namespace

int indexOf(const QList<TLSMode>& table, const QString& value) {
    return findMode(table, value).value_or(0);
}

int loadedIndex(const QList<TLSMode>& table, const std::optional<QString>& mode) {
    return indexOf(table, mode.value_or(verifyFull));
}

QString strictest() {
    return verifyFull;
}

QString loadedMode(const QList<TLSMode>& table, const std::optional<QString>& mode) {
    if (!mode) return verifyFull;
    // Returning the table's spelling turns "REQUIRE" into "require", which the exact comparisons
    // in insecureBox and modeAfterInsecure need.
    if (const std::optional<int> found = findMode(table, *mode)) return table.at(*found).value;
    return *mode;
}

std::optional<TLSMode> unlisted(const QList<TLSMode>& table, const QString& mode) {
    if (findMode(table, mode)) return std::nullopt;
    return TLSMode{mode, mode};
}

std::optional<QString> loadNote(const QList<TLSMode>& table, const std::optional<QString>& mode) {
    if (!mode) {
        const std::optional<int> strict = findMode(table, verifyFull);
        // Keeps the title up to its first colon, here "Verify full"; a table without that mode
        // gives the bare word.
        const QString title = strict ? table.at(*strict).title.section(QLatin1Char(':'), 0, 0) : verifyFull;
        return QStringLiteral("No TLS mode was stored for this connection: the form shows ") + title +
               QStringLiteral(", the strictest. Press Save Connection to keep it, or pick another.");
    }
    if (findMode(table, *mode)) return std::nullopt;
    return QStringLiteral("The stored TLS mode \u201c") + *mode +
           QStringLiteral("\u201d is not one this form knows; it is kept as it is unless you pick another.");
}

QString valueAt(const QList<TLSMode>& table, int index) {
    if (table.isEmpty()) return {};
    return table.at(index >= 0 && index < table.size() ? index : 0).value;
}

InsecureBox insecureBox(const QString& mode) {
    return {mode != disable, mode == prefer || mode == require};
}

std::optional<QString> modeAfterInsecure(bool checked, const QString& mode) {
    if (checked && (mode == verifyCa || mode == verifyFull)) return require;
    if (!checked && (mode == prefer || mode == require)) return verifyFull;
    return std::nullopt;
}

QString legacyMode(const std::optional<QString>& ssl) {
    // The same word differs between the two settings: an older "require" becomes "verify-full",
    // while "no-verify" becomes "require". Matching is exact, so any other text falls through to
    // "prefer".
    if (!ssl) return prefer;
    if (*ssl == QLatin1String("require")) return verifyFull;
    if (*ssl == QLatin1String("no-verify")) return require;
    if (*ssl == QLatin1String("no") || *ssl == disable) return disable;
    return prefer;
}

}  // namespace TLSModes

const QList<TLSMode>& SqlServerEncryption::encryptions() {
    static const QList<TLSMode> table{
        {QStringLiteral("optional"),
         QStringLiteral("Optional: the login always, the rest if the server requires it")},
        {QStringLiteral("mandatory"), QStringLiteral("Mandatory: always encrypt")},
        {QStringLiteral("strict"), QStringLiteral("Strict: TDS 8.0, SQL Server 2022 and later")},
    };
    return table;
}

void SqlServerEncryption::load(const std::optional<QString>& mode) {
    const QString word = mode.value_or(TLSModes::verifyFull);
    const QString lower = word.toLower();
    if (lower == TLSModes::prefer || lower == TLSModes::disable) {
        index_ = 0;
    } else if (lower == QLatin1String("strict")) {
        index_ = 2;
    } else {
        index_ = 1;
    }
    trust_ = lower == TLSModes::require;
    // Keeps the spelling as given, not the lower-cased copy: "Verify-CA" shows Mandatory, yet
    // mode() still returns "Verify-CA".
    loaded_ = word;
}

void SqlServerEncryption::chooseEncryption(int index) {
    index_ = index >= 0 && index < encryptions().size() ? index : 0;
    // From here mode() follows the controls, even when the same entry is picked again: a loaded
    // "disable" turns into "prefer".
    loaded_.reset();
}

void SqlServerEncryption::setTrust(bool trusted) {
    trust_ = trusted;
    loaded_.reset();
}

QString SqlServerEncryption::mode() const {
    if (loaded_) return *loaded_;
    // The cases are positions in encryptions(), as are the numbers in load() and trustEnabled(),
    // so reordering that table means changing all of them. Trust counts only under Mandatory.
    switch (index_) {
        case 0:
            return TLSModes::prefer;
        case 2:
            return QStringLiteral("strict");
        default:
            return trust_ ? TLSModes::require : TLSModes::verifyFull;
    }
}

}  // namespace quenmar

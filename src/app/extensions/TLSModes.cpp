#include "app/extensions/TLSModes.h"

namespace quenmar {

namespace {

const QString kPrefer = QStringLiteral("prefer");
const QString kRequire = QStringLiteral("require");
const QString kVerifyCa = QStringLiteral("verify-ca");
const QString kVerifyFull = QStringLiteral("verify-full");
const QString kDisable = QStringLiteral("disable");

}  // namespace

namespace TLSModes {

const QList<TLSMode>& modes() {
    static const QList<TLSMode> table{
        {kPrefer, QStringLiteral("Prefer: encrypt when the server offers it")},
        {kRequire, QStringLiteral("Require: encrypt, don't check the certificate")},
        {kVerifyCa, QStringLiteral("Verify CA: certificate signed by a trusted CA")},
        {kVerifyFull, QStringLiteral("Verify full: trusted CA and matching host name")},
        {kDisable, QStringLiteral("Disable: never encrypt")},
    };
    return table;
}

const QList<TLSMode>& mysqlModes() {
    static const QList<TLSMode> table{
        {kPrefer, QStringLiteral("Preferred: encrypt when the server offers it")},
        {kRequire, QStringLiteral("Required: encrypt, don't check the certificate")},
        {kVerifyCa, QStringLiteral("Verify CA: certificate signed by a trusted CA")},
        {kVerifyFull, QStringLiteral("Verify identity: trusted CA and matching host name")},
        {kDisable, QStringLiteral("Disabled: never encrypt")},
    };
    return table;
}

const QList<TLSMode>& redisModes() {
    static const QList<TLSMode> table{
        {kDisable, QStringLiteral("Disable: a plain port")},
        {kRequire, QStringLiteral("Require: encrypt, don't check the certificate")},
        {kVerifyCa, QStringLiteral("Verify CA: certificate signed by a trusted CA")},
        {kVerifyFull, QStringLiteral("Verify full: trusted CA and matching host name")},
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
    return indexOf(table, mode.value_or(kVerifyFull));
}

QString strictest() {
    return kVerifyFull;
}

QString loadedMode(const QList<TLSMode>& table, const std::optional<QString>& mode) {
    if (!mode) return kVerifyFull;
    if (const std::optional<int> found = findMode(table, *mode)) return table.at(*found).value;
    return *mode;
}

std::optional<TLSMode> unlisted(const QList<TLSMode>& table, const QString& mode) {
    if (findMode(table, mode)) return std::nullopt;
    return TLSMode{mode, mode};
}

std::optional<QString> loadNote(const QList<TLSMode>& table, const std::optional<QString>& mode) {
    if (!mode) {
        const std::optional<int> strict = findMode(table, kVerifyFull);
        const QString title = strict ? table.at(*strict).title.section(QLatin1Char(':'), 0, 0) : kVerifyFull;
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
    return {mode != kDisable, mode == kPrefer || mode == kRequire};
}

std::optional<QString> modeAfterInsecure(bool checked, const QString& mode) {
    if (checked && (mode == kVerifyCa || mode == kVerifyFull)) return kRequire;
    if (!checked && (mode == kPrefer || mode == kRequire)) return kVerifyFull;
    return std::nullopt;
}

QString legacyMode(const std::optional<QString>& ssl) {
    if (!ssl) return kPrefer;
    if (*ssl == QLatin1String("require")) return kVerifyFull;
    if (*ssl == QLatin1String("no-verify")) return kRequire;
    if (*ssl == QLatin1String("no") || *ssl == kDisable) return kDisable;
    return kPrefer;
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
    const QString word = mode.value_or(kVerifyFull);
    const QString lower = word.toLower();
    if (lower == kPrefer || lower == kDisable) {
        index_ = 0;
    } else if (lower == QLatin1String("strict")) {
        index_ = 2;
    } else {
        index_ = 1;
    }
    trust_ = lower == kRequire;
    loaded_ = word;
}

void SqlServerEncryption::chooseEncryption(int index) {
    index_ = index >= 0 && index < encryptions().size() ? index : 0;
    loaded_.reset();
}

void SqlServerEncryption::setTrust(bool trusted) {
    trust_ = trusted;
    loaded_.reset();
}

QString SqlServerEncryption::mode() const {
    if (loaded_) return *loaded_;
    switch (index_) {
        case 0:
            return kPrefer;
        case 2:
            return QStringLiteral("strict");
        default:
            return trust_ ? kRequire : kVerifyFull;
    }
}

}  // namespace quenmar

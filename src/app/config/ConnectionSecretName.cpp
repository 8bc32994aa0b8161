#include "app/config/ConnectionSecretName.h"

namespace quenmar {
namespace {

struct Word {
    const char* word;
    const char* kind;
};

// The account words of the connection families and knowledge sources.
constexpr Word kWords[] = {
    {"pg", "password"},
    {"pgkey", "key passphrase"},
    {"mysql", "password"},
    {"mysqlkey", "key passphrase"},
    {"mssql", "password"},
    {"redis", "password"},
    {"es", "password or API key"},
    {"influx", "token or password"},
    {"k8s", "token"},
    {"prom", "token"},
    {"splunk", "token"},
    {"splunksession", "saved sign-in"},
    {"kb", "password"},
    {"kbwiki", "sign-in"},
    {"kbe", "embedding key"},
};

}  // namespace

ConnectionSecretName ConnectionSecretName::of(const QString& account) {
    const qsizetype slash = account.indexOf(QLatin1Char('/'));
    if (slash < 0) return {QStringLiteral("secret"), account};
    const QString word = account.left(slash);
    const QString owner = account.mid(slash + 1);
    for (const Word& known : kWords) {
        if (word == QLatin1String(known.word)) return {QString::fromLatin1(known.kind), owner};
    }
    return {QStringLiteral("secret"), owner};
}

QString ConnectionSecretName::text() const {
    return QStringLiteral("the ") + kind + QStringLiteral(" of ") + owner;
}

}  // namespace quenmar

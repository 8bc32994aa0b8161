#include "app/extensions/core/SplunkLogin.h"

namespace quenmar {

namespace {
bool isSpaceOrTab(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}
}  // namespace

std::optional<SplunkLogin> SplunkLogin::fromJson(const QJsonValue& json) {
    if (!json.isObject()) return std::nullopt;
    const QJsonObject object = json.toObject();
    const QJsonValue connection = object.value(QStringLiteral("connection"));
    const QJsonValue username = object.value(QStringLiteral("username"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    if (!connection.isString() || !username.isString() || !url.isString()) return std::nullopt;
    return SplunkLogin{connection.toString(), username.toString(), url.toString()};
}

QJsonObject SplunkLogin::toJson() const {
    return QJsonObject{
        {QStringLiteral("connection"), connection},
        {QStringLiteral("username"), username},
        {QStringLiteral("url"), url},
    };
}

QString SplunkLogin::normalized(const QString& url) {
    qsizetype begin = 0;
    qsizetype end = url.size();
    while (begin < end && isSpaceOrTab(url.at(begin))) ++begin;
    while (end > begin && isSpaceOrTab(url.at(end - 1))) --end;
    QString text = url.mid(begin, end - begin).toLower();
    while (text.endsWith(u'/')) text.chop(1);
    return text;
}

}  // namespace quenmar

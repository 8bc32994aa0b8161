#pragma once

// JSON written in tests as text, so that fixtures read like the engine's own output.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <gtest/gtest.h>

namespace quenmar::test {

// Parses one JSON object; a fixture that does not parse fails the test at once.
inline QJsonObject jsonObject(const char* text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

// The compact bytes of a written record parsed back, so records are compared as JSON, not as bytes.
inline QJsonObject reparsed(const QJsonObject& object) {
    return QJsonDocument::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact)).object();
}

}  // namespace quenmar::test

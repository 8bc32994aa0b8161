#pragma once

// The realistic website lines the knowledge tests start from (fixtures/), and edits of them one value at
// a time.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

namespace quenmar::test {

// The fixture file, parsed; fails the test when it cannot be read.
QJsonObject websiteFixture(const char* fileName);

// The object with the value at `path` ("pages[1].url", "counts.readable") replaced, or removed when the
// value is undefined.
QJsonObject edited(const QJsonObject& object, const QString& path, const QJsonValue& value);

// One compact line, as the engine prints it.
QString jsonLine(const QJsonObject& object);

// Runs what is queued for the main thread now.
void settle();

}  // namespace quenmar::test

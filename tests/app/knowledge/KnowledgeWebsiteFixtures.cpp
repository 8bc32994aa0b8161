/*
 * Loads the JSON lines the website tests start from, changes one value in them by path, and prints
 * them as the engine would. An edit walks the path one step at a time and rebuilds each container
 * on the way back, so the caller's object stays as it was. The last helper empties the main
 * thread's queue.
 */
#include "KnowledgeWebsiteFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Takes one step off the path and calls itself with the rest: "pages[1].url" goes through "pages",
// "[1]" and ".url". An empty path ends the walk and returns the new value.
QJsonValue editedValue(const QJsonValue& current, const QString& path, const QJsonValue& value) {
    static const QRegularExpression step(QStringLiteral(R"(^(?:\[(\d+)\]|\.?([^.\[]+)))"));
    const QRegularExpressionMatch match = step.match(path);
    if (!match.hasMatch()) return value;
    const QString rest = path.mid(match.capturedLength());
    if (!match.captured(1).isEmpty()) {
        QJsonArray array = current.toArray();
        // The index must exist in the array, since nothing here extends it. A missing object key
        // is different: it is created on the way.
        const qsizetype index = match.captured(1).toLongLong();
        if (rest.isEmpty() && value.isUndefined()) {
            array.removeAt(index);
        } else {
            array[index] = editedValue(array.at(index), rest, value);
        }
        return array;
    }
    QJsonObject object = current.toObject();
    const QString key = match.captured(2);
    if (rest.isEmpty() && value.isUndefined()) {
        object.remove(key);
    } else {
        object.insert(key, editedValue(object.value(key), rest, value));
    }
    return object;
}

}  // namespace

QJsonObject websiteFixture(const char* fileName) {
    QFile file(QStringLiteral(QUENMAR_KNOWLEDGE_FIXTURE_DIR "/") + QString::fromUtf8(fileName));
    // A missing file is noted without ending the test, and the caller then gets an empty object.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << fileName;
    return document.object();
}

QJsonObject edited(const QJsonObject& object, const QString& path, const QJsonValue& value) {
    return editedValue(object, path, value).toObject();
}

QString jsonLine(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace quenmar::test

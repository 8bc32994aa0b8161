#pragma once

// Helpers of widget tests.
//
//   auto* send = child<QPushButton>(&window, u"sendButton"_s);  // throws (fails the test) unless exactly one
//   saveScreenshots(window, u"assist-window"_s);                  //
//   <build>/screenshots/assist-window-light.png
//                                                                 // and assist-window-dark.png

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <stdexcept>

namespace quenmar::test {

class FakeAppearance;

[[noreturn]] void failChildLookup(const QObject* root, const QString& objectName, const char* typeName,
                                  qsizetype found, const QStringList& namesOfType);

// The one descendant of `root` of type T with this object name. Throws (gtest reports it as a failure of
// the test, with the names that do exist) when there is none or more than one.
template <typename T>
T* child(const QObject* root, const QString& objectName) {
    const QList<T*> found = root->findChildren<T*>(objectName);
    if (found.size() == 1) return found.first();
    QStringList names;
    for (const T* candidate : root->findChildren<T*>())
        if (!candidate->objectName().isEmpty()) names.append(candidate->objectName());
    failChildLookup(root, objectName, T::staticMetaObject.className(), found.size(), names);
}

// Whether `font` draws every character with one advance (narrow "i" and wide "W" alike). Qt's fixed-pitch
// flag cannot tell: it is false for some monospaced faces, such as Noto Sans Mono.
bool drawsFixedPitch(const QFont& font);

// The palettes screenshots are taken with: Fusion's own light palette and the application's dark one.
QPalette lightPalette();
QPalette darkPalette();

struct Screenshots {
    QImage light;
    QImage dark;
};

// Shows `widget` (when it is not shown yet), renders it once with the light and once with the dark
// palette set on the application, and writes <build>/screenshots/<name>-light.png and -dark.png. With an
// appearance, it is switched to the matching scheme for each picture. The application's palette and the
// appearance are put back afterwards.
Screenshots saveScreenshots(QWidget& widget, const QString& name, FakeAppearance* appearance = nullptr);

}  // namespace quenmar::test

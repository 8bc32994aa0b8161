/*
 * Looks up and photographs widgets for tests. saveScreenshots remembers the application's palette
 * and the appearance's scheme, has render set, settle and grab the widget once per palette, then
 * restores both. The palette is application-wide state, so other widgets shown at the time change
 * with it.
 */
#include "support/widgets/WidgetTesting.h"

#include "app/ui/DarkPalette.h"
#include "support/FakeAppearance.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLayout>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

namespace quenmar::test {

// Records the failure and then throws, so it never returns; child() relies on that, having no
// return statement after the call.
void failChildLookup(const QObject* root, const QString& objectName, const char* typeName, qsizetype found,
                     const QStringList& namesOfType) {
    const QString message =
        QStringLiteral("child<%1>(%2, \"%3\"): %4 found; named children of that type: %5")
            .arg(QLatin1String(typeName), root->objectName().isEmpty()
                                              ? QLatin1String(root->metaObject()->className())
                                              : root->objectName())
            .arg(objectName)
            .arg(found == 0 ? QStringLiteral("none") : QString::number(found))
            .arg(namesOfType.isEmpty() ? QStringLiteral("(none)") : namesOfType.join(QStringLiteral(", ")));
    ADD_FAILURE() << message.toStdString();
    throw std::logic_error(message.toStdString());
}

bool drawsFixedPitch(const QFont& font) {
    const QFontMetricsF metrics(font);
    // The other widths are compared exactly with that of "i"; the last line also turns down a font
    // whose characters have no width at all.
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('i'));
    for (const char c : {'W', 'm', '.', '0', ' '})
        if (metrics.horizontalAdvance(QLatin1Char(c)) != advance) return false;
    return advance > 0;
}

QPalette lightPalette() {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

QPalette darkPalette() {
    return ui::darkPalette();
}

namespace {

// Lets deferred work (layouts, restyling queued on a palette change) finish before the picture.
void settle(QWidget& widget) {
    // Handling one event may post others, such as a layout request after a restyle, hence several
    // rounds.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    if (widget.layout()) widget.layout()->activate();
}

QImage render(QWidget& widget, const QPalette& palette, FakeAppearance* appearance,
              platform::ColorScheme scheme, const QString& path) {
    QApplication::setPalette(palette);
    // The accent colour is passed back unchanged; only the scheme differs between the pictures.
    if (appearance) appearance->set(scheme, appearance->accentColor());
    settle(widget);
    const QImage image = widget.grab().toImage();
    if (image.isNull() || !image.save(path))
        ADD_FAILURE() << "could not write the screenshot " << path.toStdString();
    return image;
}

}  // namespace

Screenshots saveScreenshots(QWidget& widget, const QString& name, FakeAppearance* appearance) {
    const QString folder = QStringLiteral(QUENMAR_SCREENSHOT_DIR);
    // A slash in the name would lead into a folder that mkpath has not made.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || !QDir().mkpath(folder)) {
        ADD_FAILURE() << "no screenshot can be written as \"" << name.toStdString() << "\" in "
                      << folder.toStdString();
        return {};
    }
    const QPalette original = QApplication::palette();
    const platform::ColorScheme originalScheme =
        appearance ? appearance->colorScheme() : platform::ColorScheme::unknown;
    // The widget stays shown afterwards; only palette and scheme are put back.
    if (!widget.isVisible()) widget.show();

    Screenshots shots;
    const QString base = folder + QLatin1Char('/') + name;
    shots.light = render(widget, lightPalette(), appearance, platform::ColorScheme::light,
                         base + QStringLiteral("-light.png"));
    shots.dark = render(widget, darkPalette(), appearance, platform::ColorScheme::dark,
                        base + QStringLiteral("-dark.png"));

    QApplication::setPalette(original);
    if (appearance) appearance->set(originalScheme, appearance->accentColor());
    // Leaves the widget itself restyled in the restored palette, for checks that follow.
    settle(widget);
    return shots;
}

}  // namespace quenmar::test

// The portal appearance against a hostile desktop portal on the session bus of the headless session: values
// of the wrong type, however large, leave what the portal said before, and a flood of changes is taken
// together instead of one repaint each.

#include "platform/linux/PortalAppearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::platform {
namespace portal_appearance_outside_input_desktop_test {
namespace {

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString busName = QStringLiteral("quenmar-hostile-portal");

// Answers every Read with the value held for its key; announces whatever it is told to.
class HostilePortal final : public QDBusVirtualObject {
public:
    explicit HostilePortal(QMap<QString, QVariant> values)
        : values_(std::move(values)),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, busName)) {
        registered_ = bus_.registerVirtualObject(portalPath, this) &&
                      bus_.registerService(QString::fromLatin1(PortalAppearance::portalService));
    }
    ~HostilePortal() override {
        bus_.unregisterService(QString::fromLatin1(PortalAppearance::portalService));
        bus_.unregisterObject(portalPath);
        QDBusConnection::disconnectFromBus(busName);
    }

    bool registered() const { return registered_; }

    void announce(const QString& key, const QVariant& value) {
        QDBusMessage signal =
            QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
        signal << appearanceNamespace << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Read")) return false;
        const QVariant value = values_.value(message.arguments().value(1).toString());
        // The value wrapped in one variant more than the signal carries, as the portal answers.
        connection.send(
            message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))));
        return true;
    }

private:
    QMap<QString, QVariant> values_;
    QDBusConnection bus_;
    bool registered_ = false;
};

QVariant scheme(uint value) {
    return QVariant::fromValue(value);
}

QStringList manyWords() {
    QStringList words;
    for (int i = 0; i < 100'000; ++i) words << QStringLiteral("dark");
    return words;
}

QColor highlight() {
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

// Counts the portal's change signals as they reach this process's session bus connection, the one the
// appearance listens on: once it has seen them all, so has the appearance.
class SignalCounter final : public QObject {
    Q_OBJECT

public:
    SignalCounter() {
        QDBusConnection::sessionBus().connect(QString(), portalPath, settingsInterface,
                                              QStringLiteral("SettingChanged"), this,
                                              SLOT(seen(QString, QString, QDBusVariant)));
    }
    int count = 0;

public slots:
    void seen(const QString&, const QString&, const QDBusVariant&) { ++count; }
};

TEST(PortalAppearanceOutsideInput, ValuesOfTheWrongTypeAreDroppedWhateverTheirSize) {
    const QVariant tenMegabytes = QString(5 * 1024 * 1024, QLatin1Char('1'));
    HostilePortal portal(
        {{QStringLiteral("color-scheme"), tenMegabytes}, {QStringLiteral("accent-color"), tenMegabytes}});
    ASSERT_TRUE(portal.registered()) << "the session bus of the headless session is needed";
    PortalAppearance appearance;
    ASSERT_NE(appearance.colorScheme(), ColorScheme::dark) << "the palette must not be dark here";
    // Both answers are dropped: the palette decides, and the portal is still heard afterwards.
    portal.announce(QStringLiteral("color-scheme"), scheme(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.colorScheme() == ColorScheme::dark; }, 5000));
    EXPECT_EQ(appearance.accentColor(), highlight());

    const std::pair<const char*, QVariant> hostile[] = {
        {"a megabyte of text", QString(512 * 1024, QLatin1Char('2'))},
        {"a hundred thousand words", manyWords()},
        {"a number that is no whole number", QVariant(2.0)},
        {"a dictionary", QVariantMap{{QStringLiteral("color-scheme"), scheme(2)}}},
    };
    SignalCounter counter;
    QSignalSpy changed(&appearance, &Appearance::changed);
    for (const auto& [name, value] : hostile) {
        SCOPED_TRACE(name);
        const int before = counter.count;
        portal.announce(QStringLiteral("color-scheme"), value);
        portal.announce(QStringLiteral("accent-color"), value);
        ASSERT_TRUE(QTest::qWaitFor([&] { return counter.count == before + 2; }, 10000));
        QTest::qWait(int(3 * PortalAppearance::kSettleInterval.count()));
        // Had it counted, the portal's dark would have gone (to the palette's scheme).
        EXPECT_EQ(appearance.colorScheme(), ColorScheme::dark);
        EXPECT_EQ(appearance.accentColor(), highlight());
        EXPECT_TRUE(changed.isEmpty());
    }
}

TEST(PortalAppearanceOutsideInput, AFloodOfChangesIsTakenTogether) {
    HostilePortal portal({{QStringLiteral("color-scheme"), scheme(2)}});
    ASSERT_TRUE(portal.registered());
    PortalAppearance appearance;
    ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.colorScheme() == ColorScheme::light; }, 5000));
    SignalCounter counter;
    QSignalSpy changed(&appearance, &Appearance::changed);
    // Dark and light by turns, ending on dark.
    constexpr int kSignals = 5'000;
    for (int i = 1; i <= kSignals; ++i)
        portal.announce(QStringLiteral("color-scheme"), scheme(i % 2 ? 2 : 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.count == kSignals; }, 60000)) << counter.count;
    QTest::qWait(int(3 * PortalAppearance::kSettleInterval.count()));
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::dark);
    EXPECT_LT(changed.size(), kSignals / 20) << "about one repaint for each signal";
}

}  // namespace
}  // namespace portal_appearance_outside_input_desktop_test
}  // namespace quenmar::platform

#include "PortalAppearanceOutsideInputDesktopTest.moc"

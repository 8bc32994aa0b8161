// The portal appearance against a fake desktop portal on the session bus of the headless session.
#include "platform/linux/PortalAppearance.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Rgb {
    double red = 0, green = 0, blue = 0;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Rgb& rgb) {
    argument.beginStructure();
    argument << rgb.red << rgb.green << rgb.blue;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Rgb& rgb) {
    argument.beginStructure();
    argument >> rgb.red >> rgb.green >> rgb.blue;
    argument.endStructure();
    return argument;
}

}  // namespace

Q_DECLARE_METATYPE(Rgb)

namespace quenmar::platform {
namespace {

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The settings interface of the desktop portal, on a bus connection of its own.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakePortal(QMap<QString, QVariant> values)
        : values_(std::move(values)),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QStringLiteral("quenmar-fake-portal"))) {
        registered_ = bus_.registerObject(portalPath, this, QDBusConnection::ExportAllSlots) &&
                      bus_.registerService(QString::fromLatin1(PortalAppearance::portalService));
    }
    ~FakePortal() override {
        bus_.unregisterService(QString::fromLatin1(PortalAppearance::portalService));
        bus_.unregisterObject(portalPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("quenmar-fake-portal"));
    }

    bool registered() const { return registered_; }

    // Keeps reads unanswered until `answerHeldReads()`, as a slow portal would.
    void holdReads() { holding_ = true; }
    qsizetype heldReads() const { return held_.size(); }
    void answerHeldReads() {
        holding_ = false;
        for (const QDBusMessage& call : std::exchange(held_, {}))
            bus_.send(call.createReply(QVariant::fromValue(answer(call.arguments().value(1).toString()))));
    }

    // As the portal announces a changed setting.
    void announce(const QString& space, const QString& key, const QVariant& value) {
        QDBusMessage signal =
            QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
        signal << space << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

public slots:
    // As the real portal answers: the value wrapped in one variant more than the signal carries.
    QDBusVariant Read(const QString& space, const QString& key) {
        if (space != appearanceNamespace || !values_.contains(key)) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        if (holding_) {
            setDelayedReply(true);
            held_.append(message());
            return {};
        }
        return answer(key);
    }

private:
    QDBusVariant answer(const QString& key) const {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(values_.value(key))));
    }

    bool holding_ = false;
    QList<QDBusMessage> held_;
    QMap<QString, QVariant> values_;
    QDBusConnection bus_;
    bool registered_ = false;
};

QVariant scheme(uint value) {
    return QVariant::fromValue(value);
}

QVariant accent(double red, double green, double blue) {
    return QVariant::fromValue(Rgb{red, green, blue});
}

QColor highlight() {
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

class PortalAppearanceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qDBusRegisterMetaType<Rgb>(); }
    ~PortalAppearanceTest() override { QApplication::setPalette(originalPalette_); }

    // Waits until `condition` holds (the portal answers within milliseconds).
    template <typename Condition>
    static bool waitFor(Condition condition) {
        return QTest::qWaitFor(condition, 5000);
    }

private:
    const QPalette originalPalette_ = QApplication::palette();
};

TEST_F(PortalAppearanceTest, ReadsThePortalAndFollowsItsChanges) {
    FakePortal portal({{QStringLiteral("color-scheme"), scheme(1)},
                       {QStringLiteral("accent-color"), accent(0.2, 0.4, 0.6)}});
    ASSERT_TRUE(portal.registered()) << "the session bus of the headless session is needed";
    PortalAppearance appearance;
    QSignalSpy changed(&appearance, &Appearance::changed);
    const QColor portalAccent = QColor::fromRgbF(0.2f, 0.4f, 0.6f);
    ASSERT_TRUE(waitFor([&] {
        return appearance.colorScheme() == ColorScheme::dark && appearance.accentColor() == portalAccent;
    }));

    // A setting of another namespace is not ours; the change after it shows it was passed over.
    portal.announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), scheme(2));
    portal.announce(appearanceNamespace, QStringLiteral("accent-color"), accent(1, 0, 0));
    ASSERT_TRUE(waitFor([&] { return appearance.accentColor() == QColor(Qt::red); }));
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::dark);

    const qsizetype before = changed.size();
    portal.announce(appearanceNamespace, QStringLiteral("color-scheme"), scheme(2));
    ASSERT_TRUE(waitFor([&] { return appearance.colorScheme() == ColorScheme::light; }));
    EXPECT_EQ(changed.size(), before + 1);

    // An accent out of range means none: the palette's highlight stands in.
    portal.announce(appearanceNamespace, QStringLiteral("accent-color"), accent(-1, -1, -1));
    ASSERT_TRUE(waitFor([&] { return appearance.accentColor() == highlight(); }));
}

TEST_F(PortalAppearanceTest, WithoutAPreferenceThePaletteDecidesAndIsFollowed) {
    // "No preference", and no accent at all (the portal answers NotFound).
    FakePortal portal({{QStringLiteral("color-scheme"), scheme(0)}});
    ASSERT_TRUE(portal.registered());
    PortalAppearance appearance;
    QSignalSpy changed(&appearance, &Appearance::changed);
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::light);
    EXPECT_EQ(appearance.accentColor(), highlight());

    QApplication::setPalette(test::darkPalette());
    ASSERT_TRUE(waitFor([&] { return appearance.colorScheme() == ColorScheme::dark; }));
    EXPECT_EQ(appearance.accentColor(), test::darkPalette().color(QPalette::Highlight));
    EXPECT_GE(changed.size(), 1);

    // The portal's own word wins over the palette once it has one.
    portal.announce(appearanceNamespace, QStringLiteral("color-scheme"), scheme(2));
    ASSERT_TRUE(waitFor([&] { return appearance.colorScheme() == ColorScheme::light; }));
}

TEST_F(PortalAppearanceTest, AnAnswerOlderThanAChangeIsPassedOver) {
    FakePortal portal(
        {{QStringLiteral("color-scheme"), scheme(1)}, {QStringLiteral("accent-color"), accent(0, 0, 1)}});
    ASSERT_TRUE(portal.registered());
    portal.holdReads();
    PortalAppearance appearance;
    ASSERT_TRUE(waitFor([&] { return portal.heldReads() == 2; }));

    // The user switches to light while the portal is still answering the first read.
    portal.announce(appearanceNamespace, QStringLiteral("color-scheme"), scheme(2));
    ASSERT_TRUE(waitFor([&] { return appearance.colorScheme() == ColorScheme::light; }));
    portal.answerHeldReads();
    // The accent's answer is not older than any change and is taken; the scheme's is passed over.
    ASSERT_TRUE(waitFor([&] { return appearance.accentColor() == QColor(Qt::blue); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::light);
}

TEST_F(PortalAppearanceTest, WithoutAPortalThePaletteDecides) {
    const QString nobody = QStringLiteral("org.quenmar.test.NoPortal");
    PortalAppearance appearance(nobody, nullptr);
    QSignalSpy changed(&appearance, &Appearance::changed);
    // A call of our own to the same name: when its error is back, so are the appearance's.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(nobody, portalPath, settingsInterface, QStringLiteral("Read")));
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    QCoreApplication::processEvents();
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::light);
    EXPECT_EQ(appearance.accentColor(), highlight());
    EXPECT_EQ(changed.size(), 0);
}

}  // namespace
}  // namespace quenmar::platform

#include "PortalAppearanceDesktopTest.moc"

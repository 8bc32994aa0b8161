/*
 * Turns symbol names into icons that load late and can be recoloured. A name is looked up in a
 * fixed table, and its entry goes into an engine that finds the real picture when it is first
 * asked to paint, measure or list sizes. A tinted icon wraps another icon and recolours each
 * pixmap it requests from it, so tinting a symbol does not load it either. Icon theme settings are
 * shared by the whole process and are prepared once, before the first picture is looked up.
 */
#include "app/ui/SymbolIcons.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

#include <mutex>
#include <optional>

namespace quenmar::ui {

namespace {

struct SymbolEntry {
    const char* symbol;
    // The freedesktop icon name; null when the symbol is one of our drawings.
    const char* themeName;
};

// Symbolic (single-colour) theme icons, since every symbol is tinted. The names follow the freedesktop
// icon names where there is one, else the names Adwaita uses.
constexpr SymbolEntry symbolTable[] = {
    {"checkmark.circle", "emblem-ok-symbolic"},
    {"briefcase", nullptr},
    {"face.smiling", "face-smile-symbolic"},
    {"text.badge.minus", nullptr},
    {"chevron.left.forwardslash.chevron.right", nullptr},
    {"eye.slash", "view-conceal-symbolic"},
    {"text.alignleft", "format-justify-left-symbolic"},
    {"list.bullet", "view-list-bullet-symbolic"},
    {"questionmark.bubble", nullptr},
    {"arrowshape.turn.up.left", "mail-reply-sender-symbolic"},
    {"character.bubble", nullptr},
    {"arrow.up", nullptr},
    {"stop.fill", "media-playback-stop-symbolic"},
    {"plus", "list-add-symbolic"},
    {"xmark", "window-close-symbolic"},
    {"xmark.circle", "edit-delete-symbolic"},
    {"chevron.right", "go-next-symbolic"},
    {"chevron.down", "go-down-symbolic"},
    {"cylinder.split.1x2", nullptr},
    {"cpu", nullptr},
    {"doc.on.doc", "edit-copy-symbolic"},
    {"doc.badge.plus", "document-new-symbolic"},
    {"globe", nullptr},
    {"network.slash", nullptr},
    {"info.circle", "help-about-symbolic"},
};

// Matches the whole name, case included. The pointer leads into the static table, so it stays
// valid for the life of the program; null means the symbol is unknown.
const SymbolEntry* entryFor(const QString& symbol) {
    for (const SymbolEntry& entry : symbolTable)
        if (symbol == QLatin1String(entry.symbol)) return &entry;
    return nullptr;
}

void prepareIconLookup() {
    // Each engine calls this before loading its icon, but the search paths and theme names are set
    // by the first call alone, so later changes to them are not overwritten.
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList paths = QIcon::themeSearchPaths();
        const QStringList standard = QStandardPaths::locateAll(
            QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
        // Added after the paths Qt already has, which therefore keep their precedence; a folder
        // already listed is not added twice.
        for (const QString& folder : standard)
            if (!paths.contains(folder)) paths.append(folder);
        QIcon::setThemeSearchPaths(paths);
        const QString adwaita = QStringLiteral("Adwaita");
        const QString fallback = QIcon::fallbackThemeName();
        // Only an unset fallback or the generic hicolor is replaced; another fallback theme,
        // chosen elsewhere, is kept.
        if (fallback.isEmpty() || fallback == QLatin1String("hicolor")) QIcon::setFallbackThemeName(adwaita);
        // Without a theme of the platform's, Qt looks nowhere; Adwaita is the one we install.
        if (QIcon::themeName().isEmpty()) QIcon::setThemeName(adwaita);
    });
}

// Recolours whatever its base icon draws. The base is asked for its picture on every request, so
// nothing tinted is stored here.
class TintedIconEngine final : public QIconEngine {
public:
    TintedIconEngine(QIcon base, QColor color) : base_(std::move(base)), color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Pixels are requested at the device's density: a 16 by 16 rectangle at ratio 2 asks for
        // 32 by 32, and setting the ratio on the result makes it show at 16 again. A painter
        // without a device counts as ratio 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        // Centred, as QIcon::paint places a picture smaller than the rectangle.
        const QSizeF shown = image.deviceIndependentSize();
        // With a rectangle 24 wide at x 10 and a picture 16 wide, the left edge is 10 + (24 - 16)
        // / 2 = 14.
        const QPointF at(rect.x() + (rect.width() - shown.width()) / 2,
                         rect.y() + (rect.height() - shown.height()) / 2);
        painter->drawPixmap(at, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The base is asked for its normal look even when disabled, so its own greying does not
        // add to the fade below. The size is already in device pixels, hence the ratio of 1.
        QImage image = base_.pixmap(size, 1.0, QIcon::Normal, state).toImage();
        if (image.isNull()) return {};
        // The composition below needs an alpha channel, and a painter cannot draw on every image
        // format, indexed ones among them.
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QColor color = color_;
        // Scales the colour's own opacity rather than replacing it: 1.0 becomes 0.4 and 0.5
        // becomes 0.2. Other modes use the colour unchanged.
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4f);
        QPainter painter(&image);
        // SourceIn multiplies the fill by the opacity already in the image, so clear pixels stay
        // clear and smooth edges survive. A half-opaque pixel under a half-opaque colour ends up a
        // quarter opaque.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
        // Painting has to finish before the image is moved into the pixmap.
        painter.end();
        return QPixmap::fromImage(std::move(image));
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return base_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return base_.availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new TintedIconEngine(base_, color_); }
    QString key() const override { return QStringLiteral("quenmar-tinted"); }
    QString iconName() override { return base_.name(); }
    bool isNull() override { return base_.isNull(); }

private:
    QIcon base_;
    QColor color_;
};

// A symbol's icon as it is first drawn. Looking up the icon theme (reading its index and folders) or loading
// the vector drawing costs tens of milliseconds the first time; windows made at launch and not yet shown must
// not pay it before the tray is ready.
class SymbolIconEngine final : public QIconEngine {
public:
    explicit SymbolIconEngine(const SymbolEntry& entry) : entry_(entry) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Painting goes through the loaded icon, which centres a picture smaller than the
        // rectangle.
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new SymbolIconEngine(*this); }
    QString key() const override { return QStringLiteral("quenmar-symbol"); }
    // Answered from the table, so asking for the name does not load the icon.
    QString iconName() override {
        return entry_.themeName ? QString::fromLatin1(entry_.themeName) : QString();
    }
    // Every symbol of the table has a picture, in the theme or among our drawings.
    bool isNull() override { return false; }

private:
    const QIcon& icon() {
        // The optional tells "not looked up yet" from "looked up", so even a lookup that yields a
        // null icon is not repeated by this engine.
        if (!icon_) {
            prepareIconLookup();
            icon_ = entry_.themeName
                        ? QIcon::fromTheme(QString::fromLatin1(entry_.themeName))
                        : QIcon(QStringLiteral(":/quenmar/symbols/%1.svg").arg(QLatin1String(entry_.symbol)));
        }
        return *icon_;
    }

    // A reference into symbolTable, which outlives every engine and its clones.
    const SymbolEntry& entry_;
    // A clone copies this as it stands: an icon already loaded comes along, otherwise the clone
    // does its own lookup.
    std::optional<QIcon> icon_;
};

}  // namespace

QString themeIconName(const QString& symbol) {
    const SymbolEntry* entry = entryFor(symbol);
    return entry && entry->themeName ? QString::fromLatin1(entry->themeName) : QString();
}

QStringList knownSymbols() {
    QStringList symbols;
    for (const SymbolEntry& entry : symbolTable) symbols.append(QString::fromLatin1(entry.symbol));
    return symbols;
}

// Each call makes a new engine, owned by the returned QIcon.
QIcon symbolIcon(const QString& symbol) {
    const SymbolEntry* entry = entryFor(symbol);
    if (!entry) return {};
    return QIcon(new SymbolIconEngine(*entry));
}

// An unknown symbol passes through as a null icon, because tintedIcon returns null for null.
QIcon symbolIcon(const QString& symbol, const QColor& color) {
    return tintedIcon(symbolIcon(symbol), color);
}

QIcon tintedIcon(const QIcon& icon, const QColor& color) {
    // For a symbol icon this asks SymbolIconEngine::isNull, which answers without touching the
    // theme, so loading stays deferred.
    if (icon.isNull()) return {};
    return QIcon(new TintedIconEngine(icon, color));
}

}  // namespace quenmar::ui

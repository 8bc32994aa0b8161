#include "selection/SelectionCaptureTrace.h"

namespace quenmar {

QString SelectionCaptureTrace::keyText(Key key) {
    switch (key) {
        case Key::route:
            return QStringLiteral("route");
        case Key::error:
            return QStringLiteral("error");
        case Key::copyItem:
            return QStringLiteral("copy_item");
        case Key::keyPresses:
            return QStringLiteral("key_presses");
        case Key::menuPresses:
            return QStringLiteral("menu_presses");
        case Key::web:
            return QStringLiteral("web");
    }
    return {};
}

std::optional<SelectionCaptureTrace::Key> SelectionCaptureTrace::keyFromText(const QString& text) {
    for (Key key : allCases) {
        if (keyText(key) == text) return key;
    }
    return std::nullopt;
}

SelectionCaptureTrace& SelectionCaptureTrace::shared() {
    static SelectionCaptureTrace instance;
    return instance;
}

void SelectionCaptureTrace::set(Key key, std::int64_t value) {
    std::lock_guard guard(lock_);
    values_[key] = value;
}

void SelectionCaptureTrace::increment(Key key) {
    std::lock_guard guard(lock_);
    ++values_[key];
}

std::int64_t SelectionCaptureTrace::value(Key key) const {
    std::lock_guard guard(lock_);
    const auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
}

QList<QPair<QString, std::int64_t>> SelectionCaptureTrace::snapshot() const {
    std::lock_guard guard(lock_);
    QList<QPair<QString, std::int64_t>> pairs;
    for (Key key : allCases) {
        const auto it = values_.find(key);
        pairs.append({keyText(key), it == values_.end() ? 0 : it->second});
    }
    return pairs;
}

void SelectionCaptureTrace::reset() {
    std::lock_guard guard(lock_);
    values_.clear();
}

}  // namespace quenmar

#pragma once

// The X11 clipboard (the CLIPBOARD selection) through Qt's clipboard. X11 has one item per clipboard,
// offered in several MIME types; it is reported as a single item. Needs a QGuiApplication; used on its
// thread (calls from other threads are carried over to it).

#include "platform/Pasteboard.h"

#include <memory>

namespace quenmar::platform {

// Offered beside items carrying the concealed marker: the convention clipboard managers on this desktop
// honour for contents they must not show or keep.
inline const QString kPasswordManagerHintType = QStringLiteral("x-kde-passwordManagerHint");

class QtPasteboard final : public Pasteboard {
public:
    QtPasteboard();
    ~QtPasteboard() override;

    std::int64_t changeCount() override;
    std::int64_t clearContents() override;
    QList<QStringList> itemTypes() override;
    std::optional<QByteArray> data(int item, const QString& type) override;
    bool writeItems(const QList<PasteboardItem>& items) override;
    std::optional<QString> string() override;

    struct State;  // shared with the hand-over at exit

private:
    std::shared_ptr<State> state_;
};

}  // namespace quenmar::platform

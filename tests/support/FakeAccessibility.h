#pragma once

// FakeAccessibility and FakeElement: an in-memory accessibility tree.
//
//   auto app = FakeElement::make("app", 42);          // name (for messages) and process id
//   auto field = FakeElement::make("field", 42);
//   field->set(ax::SelectedText, QString("hello"))    // attribute table
//        .set(ax::SelectedTextRange, AXTextRange{0, 5})
//        .setSettable(ax::SelectedText, true);
//   app->set(ax::FocusedUIElement, field);            // an element value
//   app->addChild(window);                            // appends to "AXChildren"
//   field->failNext(ax::FocusedUIElement, {-25204, -25204});  // these results first, then the table
//   field->fail(ax::Value, kAXErrorNoValue);          // every read fails
//   item->onAction(ax::PressAction, [] { ...; return kAXErrorSuccess; });
//   accessibility.setApplication(42, app);           // what applicationElement(42) returns
//
// An attribute that is neither set nor failed reads as kAXErrorAttributeUnsupported. Writes are recorded
// in `writes` and, when they succeed, stored in the table. Reads are counted per attribute. Actions without
// a handler answer kAXErrorActionUnsupported and are recorded in `actions` either way.

#include "platform/Accessibility.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace quenmar::test {

class FakeElement final : public platform::AXElement, public std::enable_shared_from_this<FakeElement> {
public:
    static std::shared_ptr<FakeElement> make(QString name = {}, std::int32_t pid = 0);
    explicit FakeElement(QString name, std::int32_t pid) : name(std::move(name)), pid(pid) {}

    // platform::AXElement
    platform::AXResult copyAttributeValue(const QString& attribute) override;
    platform::AXError isAttributeSettable(const QString& attribute, bool& settable) override;
    platform::AXError setAttributeValue(const QString& attribute, const platform::AXValue& value) override;
    platform::AXError performAction(const QString& action) override;
    platform::AXError processIdentifier(std::int32_t& pid) override;

    // Set-up.
    FakeElement& set(const QString& attribute, platform::AXValue value);
    FakeElement& unset(const QString& attribute);
    FakeElement& fail(const QString& attribute, platform::AXError error);
    FakeElement& failNext(const QString& attribute, std::initializer_list<platform::AXError> errors);
    FakeElement& setSettable(const QString& attribute, bool settable);
    FakeElement& failSettable(const QString& attribute, platform::AXError error);
    FakeElement& failWrites(const QString& attribute, platform::AXError error);
    FakeElement& onAction(const QString& action, std::function<platform::AXError()> handler);
    FakeElement& onWrite(const QString& attribute, std::function<void(const platform::AXValue&)> handler);
    FakeElement& addChild(const std::shared_ptr<FakeElement>& child);
    FakeElement& addChildren(const QList<std::shared_ptr<FakeElement>>& children);

    int readCount(const QString& attribute) const { return reads.value(attribute); }

    QString name;
    std::int32_t pid = 0;
    platform::AXError pidError = platform::kAXErrorSuccess;
    QHash<QString, int> reads;
    QList<QPair<QString, platform::AXValue>> writes;
    QList<QString> actions;

private:
    // A program's answers may be read by a look on another thread while the test changes them.
    mutable std::recursive_mutex mutex_;
    QHash<QString, platform::AXValue> values_;
    QHash<QString, platform::AXError> errors_;
    QHash<QString, std::deque<platform::AXError>> scripted_;
    QHash<QString, bool> settable_;
    QHash<QString, platform::AXError> settableErrors_;
    QHash<QString, platform::AXError> writeErrors_;
    QHash<QString, std::function<platform::AXError()>> actionHandlers_;
    QHash<QString, std::function<void(const platform::AXValue&)>> writeHandlers_;
    QList<platform::AXElementRef> children_;
};

using FakeElementRef = std::shared_ptr<FakeElement>;

class FakeAccessibility final : public platform::Accessibility {
public:
    FakeAccessibility();

    bool isProcessTrusted(bool prompt) override;
    platform::AXElementRef systemWideElement() override { return systemWide; }
    platform::AXElementRef applicationElement(std::int32_t pid) override;

    // The element applicationElement(pid) answers; other pids get a fresh empty element with that pid.
    void setApplication(std::int32_t pid, FakeElementRef element) {
        applications.insert(pid, std::move(element));
    }

    bool trusted = true;
    QList<bool> trustChecks;  // the `prompt` argument of every trust check
    FakeElementRef systemWide;
    QHash<std::int32_t, FakeElementRef> applications;
};

}  // namespace quenmar::test

/*
 * Answers attribute reads, writes and actions from tables that a test fills through chained
 * setters. A read goes through layers: queued one-time results, then a standing error, then the
 * value table, with the child list standing in when no children value was set. A successful write
 * lands in the same value table and then runs the attribute's write handler. Reads, writes and
 * changes to values or read errors take one recursive mutex per element.
 */
#include "support/FakeAccessibility.h"

namespace quenmar::test {

using namespace platform;

std::shared_ptr<FakeElement> FakeElement::make(QString name, std::int32_t pid) {
    return std::make_shared<FakeElement>(std::move(name), pid);
}

AXResult FakeElement::copyAttributeValue(const QString& attribute) {
    const std::lock_guard lock(mutex_);
    reads[attribute] += 1;
    auto scripted = scripted_.find(attribute);
    // A queued success is used up too but returns nothing itself: the read goes on to the layers
    // below. With {-25204, kAXErrorSuccess} queued, the first read fails and the second answers
    // from the tables.
    if (scripted != scripted_.end() && !scripted->empty()) {
        const AXError error = scripted->front();
        scripted->pop_front();
        if (error != kAXErrorSuccess) return AXResult{error, {}};
    }
    if (errors_.contains(attribute)) return AXResult{errors_.value(attribute), {}};
    // A value set explicitly for the children attribute hides the child list. An element with
    // neither reads as unsupported, not as an empty list.
    if (attribute == ax::Children && !children_.isEmpty() && !values_.contains(attribute)) {
        return AXResult{kAXErrorSuccess, children_};
    }
    if (!values_.contains(attribute)) return AXResult{kAXErrorAttributeUnsupported, {}};
    return AXResult{kAXErrorSuccess, values_.value(attribute)};
}

AXError FakeElement::isAttributeSettable(const QString& attribute, bool& settable) {
    if (settableErrors_.contains(attribute)) return settableErrors_.value(attribute);
    settable = settable_.value(attribute, false);
    return kAXErrorSuccess;
}

AXError FakeElement::setAttributeValue(const QString& attribute, const AXValue& value) {
    // The lock stays held while the write handler runs; being recursive, it lets the handler read
    // or set attributes of this element on the same thread.
    const std::lock_guard lock(mutex_);
    // Recorded before the error check, so refused writes show up too.
    writes.append({attribute, value});
    if (writeErrors_.contains(attribute)) return writeErrors_.value(attribute);
    values_.insert(attribute, value);
    if (auto handler = writeHandlers_.value(attribute)) handler(value);
    return kAXErrorSuccess;
}

AXError FakeElement::performAction(const QString& action) {
    actions.append(action);
    if (auto handler = actionHandlers_.value(action)) return handler();
    return kAXErrorActionUnsupported;
}

AXError FakeElement::processIdentifier(std::int32_t& out) {
    if (pidError != kAXErrorSuccess) return pidError;
    out = pid;
    return kAXErrorSuccess;
}

FakeElement& FakeElement::set(const QString& attribute, AXValue value) {
    const std::lock_guard lock(mutex_);
    errors_.remove(attribute);
    values_.insert(attribute, std::move(value));
    return *this;
}

FakeElement& FakeElement::unset(const QString& attribute) {
    const std::lock_guard lock(mutex_);
    values_.remove(attribute);
    errors_.remove(attribute);
    return *this;
}

FakeElement& FakeElement::fail(const QString& attribute, AXError error) {
    const std::lock_guard lock(mutex_);
    errors_.insert(attribute, error);
    return *this;
}

FakeElement& FakeElement::failNext(const QString& attribute, std::initializer_list<AXError> errors) {
    const std::lock_guard lock(mutex_);
    auto& queue = scripted_[attribute];
    // Appended, so a second call adds to results still waiting.
    for (AXError e : errors) queue.push_back(e);
    return *this;
}

FakeElement& FakeElement::setSettable(const QString& attribute, bool settable) {
    // Drops an earlier forced error, which would otherwise win over this value.
    settableErrors_.remove(attribute);
    settable_.insert(attribute, settable);
    return *this;
}

FakeElement& FakeElement::failSettable(const QString& attribute, AXError error) {
    settableErrors_.insert(attribute, error);
    return *this;
}

FakeElement& FakeElement::failWrites(const QString& attribute, AXError error) {
    writeErrors_.insert(attribute, error);
    return *this;
}

FakeElement& FakeElement::onAction(const QString& action, std::function<AXError()> handler) {
    actionHandlers_.insert(action, std::move(handler));
    return *this;
}

FakeElement& FakeElement::onWrite(const QString& attribute, std::function<void(const AXValue&)> handler) {
    writeHandlers_.insert(attribute, std::move(handler));
    return *this;
}

FakeElement& FakeElement::addChild(const std::shared_ptr<FakeElement>& child) {
    children_.append(child);
    return *this;
}

FakeElement& FakeElement::addChildren(const QList<std::shared_ptr<FakeElement>>& children) {
    for (const auto& c : children) children_.append(c);
    return *this;
}

FakeAccessibility::FakeAccessibility() : systemWide(FakeElement::make(QStringLiteral("system-wide"))) {}

bool FakeAccessibility::isProcessTrusted(bool prompt) {
    trustChecks.append(prompt);
    return trusted;
}

AXElementRef FakeAccessibility::applicationElement(std::int32_t pid) {
    if (const auto it = applications.find(pid); it != applications.end()) return *it;
    // Not stored, so two calls for an unknown pid give two separate elements.
    return FakeElement::make(QStringLiteral("application %1").arg(pid), pid);
}

}  // namespace quenmar::test

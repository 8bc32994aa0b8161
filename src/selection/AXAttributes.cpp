/*
 * Reads accessibility attributes and turns the untyped answer into a plain C++ type. Every typed
 * reader goes through copyAttribute, checks the result code, then asks the result's variant for
 * the one type it wants. There is no conversion between types, and the error code is dropped on
 * the way, so a caller that must tell failures apart has to use copyAttribute itself.
 */
#include "selection/AXAttributes.h"

namespace quenmar::ax_attributes {

using namespace platform;

AXResult copyAttribute(const AXElementRef& element, const QString& attribute) {
    // Stops a null element before the dereference below; the typed readers have no check of their
    // own and rely on this one.
    if (!element) return AXResult{kAXErrorInvalidUIElement, {}};
    return element->copyAttributeValue(attribute);
}

AXElementRef copyOptionalElementAttribute(const AXElementRef& element, const QString& attribute) {
    const AXResult r = copyAttribute(element, attribute);
    if (!r.ok()) return nullptr;
    if (const auto* e = std::get_if<AXElementRef>(&r.value)) return *e;
    return nullptr;
}

QList<AXElementRef> copyOptionalElementArrayAttribute(const AXElementRef& element, const QString& attribute) {
    const AXResult r = copyAttribute(element, attribute);
    QList<AXElementRef> result;
    if (!r.ok()) return result;
    if (const auto* list = std::get_if<QList<AXElementRef>>(&r.value)) {
        for (const auto& e : *list) {
            // Null entries are dropped, so positions can shift: [a, null, b] comes back as [a, b],
            // with b at index 1 instead of 2.
            if (e) result.append(e);
        }
    }
    return result;
}

std::optional<QString> copyOptionalStringAttribute(const AXElementRef& element, const QString& attribute) {
    const AXResult r = copyAttribute(element, attribute);
    if (!r.ok()) return std::nullopt;
    if (const auto* s = std::get_if<QString>(&r.value)) return *s;
    return std::nullopt;
}

std::optional<bool> copyOptionalBoolAttribute(const AXElementRef& element, const QString& attribute) {
    const AXResult r = copyAttribute(element, attribute);
    if (!r.ok()) return std::nullopt;
    if (const auto* b = std::get_if<bool>(&r.value)) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> copyOptionalNumberAttribute(const AXElementRef& element,
                                                        const QString& attribute) {
    const AXResult r = copyAttribute(element, attribute);
    if (!r.ok()) return std::nullopt;
    if (const auto* n = std::get_if<std::int64_t>(&r.value)) return *n;
    return std::nullopt;
}

bool isFocused(const AXElementRef& element) {
    // An unreadable attribute and a real false both end up as false here.
    return copyOptionalBoolAttribute(element, ax::Focused).value_or(false);
}

std::optional<AXTextRange> copySelectedRange(const AXElementRef& element) {
    const AXResult r = copyAttribute(element, ax::SelectedTextRange);
    if (!r.ok()) return std::nullopt;
    if (const auto* range = std::get_if<AXTextRange>(&r.value)) return *range;
    return std::nullopt;
}

}  // namespace quenmar::ax_attributes

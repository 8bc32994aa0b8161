#pragma once

// Typed reads of accessibility attributes. Each gives nothing on any failure or on a value of another type;
// none of them fails on its own.

#include "platform/Accessibility.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quenmar::ax_attributes {

// The raw read; a missing element answers kAXErrorInvalidUIElement.
platform::AXResult copyAttribute(const platform::AXElementRef& element, const QString& attribute);

platform::AXElementRef copyOptionalElementAttribute(const platform::AXElementRef& element,
                                                    const QString& attribute);
QList<platform::AXElementRef> copyOptionalElementArrayAttribute(const platform::AXElementRef& element,
                                                                const QString& attribute);
std::optional<QString> copyOptionalStringAttribute(const platform::AXElementRef& element,
                                                   const QString& attribute);
std::optional<bool> copyOptionalBoolAttribute(const platform::AXElementRef& element,
                                              const QString& attribute);
std::optional<std::int64_t> copyOptionalNumberAttribute(const platform::AXElementRef& element,
                                                        const QString& attribute);
bool isFocused(const platform::AXElementRef& element);
std::optional<platform::AXTextRange> copySelectedRange(const platform::AXElementRef& element);

}  // namespace quenmar::ax_attributes

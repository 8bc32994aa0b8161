#include "platform/Accessibility.h"

#include <algorithm>

namespace quenmar::platform {

AXError AXElement::copySelectionContext(std::int64_t before, std::int64_t after, AXSelectionContext& out) {
    out = {};
    const AXResult range = copyAttributeValue(ax::SelectedTextRange);
    if (!range.ok()) return range.error;
    const auto* r = std::get_if<AXTextRange>(&range.value);
    if (!r) return kAXErrorNoValue;
    const AXResult value = copyAttributeValue(ax::Value);
    if (!value.ok()) return value.error;
    const auto* text = std::get_if<QString>(&value.value);
    if (!text) return kAXErrorNoValue;
    const std::int64_t size = text->size();
    if (r->location < 0 || r->length < 0 || r->location > size || r->length > size - r->location)
        return kAXErrorNoValue;
    const std::int64_t end = r->location + r->length;
    const std::int64_t from = std::max<std::int64_t>(0, r->location - std::max<std::int64_t>(0, before));
    out.before = text->mid(from, r->location - from);
    out.selected = text->mid(r->location, r->length);
    out.after = text->mid(end, std::max<std::int64_t>(0, after));
    out.range = *r;
    return kAXErrorSuccess;
}

}  // namespace quenmar::platform

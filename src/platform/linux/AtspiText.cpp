#include "platform/linux/AtspiText.h"

#include "platform/linux/AtspiObject.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace quenmar::platform::atspi {
namespace {

// What the application says is selected, in its toolkit's unit.
struct Selection {
    bool empty = true;                  // nothing selected: the range is the caret's place
    std::optional<ToolkitRange> range;  // nothing when the application reported a place outside its text
    std::int64_t count = 0;             // the length of its text
    TextUnit unit = TextUnit::codePoint;
};

// An offset for the client library, which takes 32-bit ones (-1 for the end of the text).
gint toGint(std::int64_t offset) {
    return static_cast<gint>(std::clamp<std::int64_t>(offset, -1, INT_MAX));
}

Got<QString> textBetween(AtspiText* text, AtspiAccessible* a, std::int64_t start, std::int64_t end) {
    Call call(a);
    if (call.paused()) return {{}, kAXErrorCannotComplete};
    gchar* s = atspi_text_get_text(text, toGint(start), toGint(end), call.error());
    Got<QString> r{QString::fromUtf8(s ? s : ""), kAXErrorSuccess};
    if (call.failed() || !s || (!*s && call.timedOut())) r.error = call.code();
    g_free(s);
    return r;
}

// The length of the element's text in the toolkit's unit.
Got<std::int64_t> characterCount(AtspiText* text, AtspiAccessible* a) {
    Call call(a);
    if (call.paused()) return {0, kAXErrorCannotComplete};
    const int n = atspi_text_get_character_count(text, call.error());
    // The library reads this as a property and answers one that ran out of time with 0 and no error: a
    // busy application's text would look empty, and its selection outside the text.
    if (call.failed() || n < 0 || (n == 0 && call.timedOut())) return {0, call.code()};
    return {n, kAXErrorSuccess};
}

Got<Selection> selectionOf(AtspiText* text, AtspiAccessible* a) {
    Got<Selection> r;
    r.value.unit = unitOf(a);
    const auto count = characterCount(text, a);
    if (!count.ok()) return {{}, count.error};
    r.value.count = count.value;
    Call call(a);
    if (call.paused()) return {{}, kAXErrorCannotComplete};
    const int n = atspi_text_get_n_selections(text, call.error());
    if (n < 0 || call.failed()) {
        r.error = call.code();
        return r;
    }
    if (n == 0) {
        Call caret(a);
        const int offset = atspi_text_get_caret_offset(text, caret.error());
        // Also a property: one that ran out of time reads -1 without an error.
        if (caret.failed() || (offset < 0 && caret.timedOut())) {
            r.error = caret.code();
            return r;
        }
        r.value.range = usableSelection(offset, offset, r.value.count);
        return r;
    }
    Call range(a);
    AtspiRange* sel = atspi_text_get_selection(text, 0, range.error());
    if (!sel || range.failed()) {
        if (sel) g_free(sel);
        r.error = range.code();
        return r;
    }
    r.value.empty = false;
    r.value.range = usableSelection(sel->start_offset, sel->end_offset, r.value.count);
    g_free(sel);
    return r;
}

Got<AXTextRange> utf16Range(AtspiText* text, AtspiAccessible* a, TextUnit unit, const ToolkitRange& range) {
    if (unit == TextUnit::utf16) return {{range.start, range.end - range.start}, kAXErrorSuccess};
    auto prefix = textBetween(text, a, 0, range.end);
    if (!prefix.ok()) return {{}, prefix.error};
    const std::int64_t location = utf16OffsetFromCodePoints(prefix.value, range.start);
    const std::int64_t end = utf16OffsetFromCodePoints(prefix.value, range.end);
    return {{location, end - location}, kAXErrorSuccess};
}

}  // namespace

AXResult textAttribute(AtspiAccessible* a, const QString& attribute) {
    auto text = textOf(a);
    if (!text) return {text.error, {}};
    if (attribute == ax::Value) {
        auto all = textBetween(text.get(), a, 0, -1);
        if (!all.ok()) return {all.error, {}};
        return {kAXErrorSuccess, all.value};
    }
    auto sel = selectionOf(text.get(), a);
    if (!sel.ok()) return {sel.error, {}};
    if (attribute == ax::SelectedText && sel.value.empty) return {kAXErrorSuccess, QString()};
    // Offsets outside the text say nothing about what is selected: no usable selection.
    if (!sel.value.range) return {kAXErrorNoValue, {}};
    const ToolkitRange range = *sel.value.range;
    if (attribute == ax::SelectedTextRange) {
        auto utf16 = utf16Range(text.get(), a, sel.value.unit, range);
        if (!utf16.ok()) return {utf16.error, {}};
        return {kAXErrorSuccess, utf16.value};
    }
    if (range.start == range.end) return {kAXErrorSuccess, QString()};
    return toResult(textBetween(text.get(), a, range.start, range.end));
}

AXError replaceSelectedText(AtspiAccessible* a, const QString& replacement) {
    auto text = textOf(a);
    auto editable = editableTextOf(a);
    if (!text) return text.error;
    if (!editable) return editable.error;
    const States s = statesOf(a);
    if (s.error != kAXErrorSuccess) return s.error;
    if (!s.has(ATSPI_STATE_EDITABLE)) return kAXErrorAttributeUnsupported;
    auto sel = selectionOf(text.get(), a);
    if (!sel.ok()) return sel.error;
    // Nothing is written through offsets outside the text.
    if (!sel.value.range) return kAXErrorNoValue;
    const ToolkitRange at = *sel.value.range;
    const TextUnit unit = sel.value.unit;
    QString original;
    if (at.end > at.start) {
        auto old = textBetween(text.get(), a, at.start, at.end);
        if (!old.ok()) return old.error;
        original = old.value;
        Call del(a);
        if (!atspi_editable_text_delete_text(editable.get(), toGint(at.start), toGint(at.end), del.error()))
            return del.code();
    }
    auto putBack = [&] {
        if (original.isEmpty()) return;
        const QByteArray back = original.toUtf8();
        Call restore(a);
        atspi_editable_text_insert_text(editable.get(), toGint(at.start), back.constData(),
                                        toGint(insertionLength(original, unit)), restore.error());
    };
    if (!replacement.isEmpty()) {
        const QByteArray utf8 = replacement.toUtf8();
        Call insert(a);
        if (!atspi_editable_text_insert_text(editable.get(), toGint(at.start), utf8.constData(),
                                             toGint(insertionLength(replacement, unit)), insert.error())) {
            const AXError e = insert.code();
            putBack();
            return e;
        }
    }
    // What the toolkit really inserted: from the change of the text's length where it can be read. Lengths
    // that cannot come from this insertion leave nothing safe to undo.
    std::optional<std::int64_t> inserted;
    if (const auto lengthAfter = characterCount(text.get(), a); lengthAfter.ok()) {
        inserted = insertedLength(sel.value.count, lengthAfter.value, at);
        if (!inserted) return kAXErrorFailure;
    }
    const std::int64_t end = at.start + inserted.value_or(offsetLength(replacement, unit));
    auto stored = textBetween(text.get(), a, at.start, end);
    if (!stored.ok()) return stored.error;
    if (!sameTextAsWritten(stored.value, replacement)) {
        if (inserted) {
            Call undo(a);
            if (*inserted == 0 || atspi_editable_text_delete_text(editable.get(), toGint(at.start),
                                                                  toGint(end), undo.error())) {
                putBack();
            }
        }
        return kAXErrorFailure;
    }
    // Leave the caret after the inserted text, as typing would (some widgets move it to the end).
    Call caret(a);
    atspi_text_set_caret_offset(text.get(), toGint(end), caret.error());
    return kAXErrorSuccess;
}

}  // namespace quenmar::platform::atspi

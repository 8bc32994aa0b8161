#include "platform/linux/AtspiText.h"

#include "platform/linux/AtspiObject.h"

#include <algorithm>

namespace quenmar::platform::atspi {
namespace {

struct Selection {
    int start = 0;
    int end = 0;
    TextUnit unit = TextUnit::codePoint;
};

Got<QString> textBetween(AtspiText* text, AtspiAccessible* a, int start, int end) {
    Call call(a);
    if (call.paused()) return {{}, kAXErrorCannotComplete};
    gchar* s = atspi_text_get_text(text, start, end, call.error());
    Got<QString> r{QString::fromUtf8(s ? s : ""), kAXErrorSuccess};
    if (call.failed() || !s || (!*s && call.timedOut())) r.error = call.code();
    g_free(s);
    return r;
}

// The length of the element's text in the toolkit's unit.
Got<int> characterCount(AtspiText* text, AtspiAccessible* a) {
    Call call(a);
    if (call.paused()) return {0, kAXErrorCannotComplete};
    const int n = atspi_text_get_character_count(text, call.error());
    if (call.failed() || n < 0) return {0, call.code()};
    return {n, kAXErrorSuccess};
}

Got<Selection> selectionOf(AtspiText* text, AtspiAccessible* a) {
    Got<Selection> r;
    r.value.unit = unitOf(a);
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
        if (caret.failed()) {
            r.error = caret.code();
            return r;
        }
        r.value.start = r.value.end = offset < 0 ? 0 : offset;
        return r;
    }
    Call range(a);
    AtspiRange* sel = atspi_text_get_selection(text, 0, range.error());
    if (!sel || range.failed()) {
        if (sel) g_free(sel);
        r.error = range.code();
        return r;
    }
    r.value.start = std::min(sel->start_offset, sel->end_offset);
    r.value.end = std::max(sel->start_offset, sel->end_offset);
    g_free(sel);
    return r;
}

Got<AXTextRange> utf16Range(AtspiText* text, AtspiAccessible* a, const Selection& sel) {
    if (sel.unit == TextUnit::utf16) return {{sel.start, sel.end - sel.start}, kAXErrorSuccess};
    auto prefix = textBetween(text, a, 0, sel.end);
    if (!prefix.ok()) return {{}, prefix.error};
    const std::int64_t location = utf16OffsetFromCodePoints(prefix.value, sel.start);
    const std::int64_t end = utf16OffsetFromCodePoints(prefix.value, sel.end);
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
    if (attribute == ax::SelectedTextRange) {
        auto range = utf16Range(text.get(), a, sel.value);
        if (!range.ok()) return {range.error, {}};
        return {kAXErrorSuccess, range.value};
    }
    if (sel.value.start == sel.value.end) return {kAXErrorSuccess, QString()};
    return toResult(textBetween(text.get(), a, sel.value.start, sel.value.end));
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
    const Selection at = sel.value;
    const auto lengthBefore = characterCount(text.get(), a);
    QString original;
    if (at.end > at.start) {
        auto old = textBetween(text.get(), a, at.start, at.end);
        if (!old.ok()) return old.error;
        original = old.value;
        Call del(a);
        if (!atspi_editable_text_delete_text(editable.get(), at.start, at.end, del.error()))
            return del.code();
    }
    auto putBack = [&] {
        if (original.isEmpty()) return;
        const QByteArray back = original.toUtf8();
        Call restore(a);
        atspi_editable_text_insert_text(editable.get(), at.start, back.constData(),
                                        static_cast<gint>(insertionLength(original, at.unit)),
                                        restore.error());
    };
    if (!replacement.isEmpty()) {
        const QByteArray utf8 = replacement.toUtf8();
        Call insert(a);
        if (!atspi_editable_text_insert_text(editable.get(), at.start, utf8.constData(),
                                             static_cast<gint>(insertionLength(replacement, at.unit)),
                                             insert.error())) {
            const AXError e = insert.code();
            putBack();
            return e;
        }
    }
    // What the toolkit really inserted: from the change of the text's length where it can be read.
    int inserted = static_cast<int>(offsetLength(replacement, at.unit));
    const auto lengthAfter = lengthBefore.ok() ? characterCount(text.get(), a) : Got<int>{0, kAXErrorFailure};
    const bool insertionKnown = lengthBefore.ok() && lengthAfter.ok();
    if (insertionKnown) inserted = lengthAfter.value - (lengthBefore.value - (at.end - at.start));
    auto stored = textBetween(text.get(), a, at.start, at.start + std::max(inserted, 0));
    if (!stored.ok()) return stored.error;
    if (!sameTextAsWritten(stored.value, replacement)) {
        if (insertionKnown && inserted >= 0) {
            Call undo(a);
            if (inserted == 0 || atspi_editable_text_delete_text(editable.get(), at.start,
                                                                 at.start + inserted, undo.error())) {
                putBack();
            }
        }
        return kAXErrorFailure;
    }
    // Leave the caret after the inserted text, as typing would (some widgets move it to the end).
    Call caret(a);
    atspi_text_set_caret_offset(text.get(), at.start + inserted, caret.error());
    return kAXErrorSuccess;
}

}  // namespace quenmar::platform::atspi

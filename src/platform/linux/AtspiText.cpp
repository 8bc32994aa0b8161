#include "platform/linux/AtspiText.h"

#include "platform/linux/AtspiObject.h"
#include "platform/linux/TextAnchors.h"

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

// How far into a text its UTF-16 offsets are counted. Past that a code-point toolkit's range would mean
// reading megabytes before the selection on every read, on the application's thread (a megabyte takes tens of
// milliseconds to come over the bus): the range is then not told at all.
constexpr std::int64_t kCountedPrefix = 1 << 18;

Got<AXTextRange> utf16Range(AtspiText* text, AtspiAccessible* a, TextUnit unit, const ToolkitRange& range) {
    if (unit == TextUnit::utf16) return {{range.start, range.end - range.start}, kAXErrorSuccess};
    if (range.start > kCountedPrefix || range.end - range.start > kCountedPrefix)
        return {{}, kAXErrorNoValue};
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

AXError selectionContext(AtspiAccessible* a, std::int64_t before, std::int64_t after,
                         AXSelectionContext& out) {
    out = {};
    auto text = textOf(a);
    if (!text) return text.error;
    auto sel = selectionOf(text.get(), a);
    if (!sel.ok()) return sel.error;
    if (!sel.value.range) return kAXErrorNoValue;
    const ToolkitRange range = *sel.value.range;
    const TextUnit unit = sel.value.unit;
    before = std::max<std::int64_t>(0, before);
    after = std::max<std::int64_t>(0, after);
    // A code point is one or two UTF-16 units: as many code points as units are enough on either side.
    const std::int64_t from = std::max<std::int64_t>(0, range.start - before);
    const std::int64_t to = std::min<std::int64_t>(sel.value.count, range.end + after);
    auto window = textBetween(text.get(), a, from, to);
    if (!window.ok()) return window.error;
    const QString& w = window.value;
    const auto index = [&](std::int64_t offset) {
        return qsizetype(unit == TextUnit::utf16 ? offset - from
                                                 : utf16OffsetFromCodePoints(w, offset - from));
    };
    const qsizetype s = std::min(index(range.start), w.size());
    const qsizetype e = std::clamp(index(range.end), s, w.size());
    out.before = w.left(s).right(before);
    out.selected = sel.value.empty ? QString() : w.mid(s, e - s);
    out.after = w.mid(e, after);
    if (unit == TextUnit::utf16) {
        out.range = AXTextRange{range.start, range.end - range.start};
    } else if (range.start <= kCountedPrefix && range.end - range.start <= kCountedPrefix) {
        auto prefix = textBetween(text.get(), a, 0, from);
        if (!prefix.ok()) return prefix.error;
        out.range = AXTextRange{prefix.value.size() + s, e - s};
    }
    return kAXErrorSuccess;
}

namespace {

// How much of the person's text around the selection proves where a write went, and how far the program's
// text may have moved meanwhile (it can change elsewhere while it is written), in the toolkit's units.
constexpr std::int64_t kAnchorLength = 32;
constexpr std::int64_t kMovedBy = 256;

// A window of the text, from `from` up to `to` in the toolkit's unit (clipped to the text).
struct Window {
    std::int64_t from = 0;
    QString text;
    TextUnit unit = TextUnit::codePoint;
    bool atStart = false;
    std::int64_t count = 0;  // the length of the whole text when the window was read

    qsizetype indexOf(std::int64_t offset) const {
        const std::int64_t n = offset - from;
        return qsizetype(unit == TextUnit::utf16 ? n : utf16OffsetFromCodePoints(text, n));
    }
    std::int64_t offsetOf(qsizetype index) const {
        return from + (unit == TextUnit::utf16 ? index : codePointsFromUtf16Offset(text, index));
    }
};

Got<Window> windowOf(AtspiText* text, AtspiAccessible* a, TextUnit unit, std::int64_t from, std::int64_t to) {
    const auto count = characterCount(text, a);
    if (!count.ok()) return {{}, count.error};
    from = std::clamp<std::int64_t>(from, 0, count.value);
    to = std::clamp<std::int64_t>(to, from, count.value);
    auto got = textBetween(text, a, from, to);
    if (!got.ok()) return {{}, got.error};
    return {{from, got.value, unit, from == 0, count.value}, kAXErrorSuccess};
}

bool selectRange(AtspiText* text, AtspiAccessible* a, std::int64_t start, std::int64_t end) {
    Call set(a);
    if (atspi_text_set_selection(text, 0, toGint(start), toGint(end), set.error())) return true;
    Call add(a);
    return atspi_text_add_selection(text, toGint(start), toGint(end), add.error());
}

// One write over the selection: what it replaced and the person's text around it.
class SelectionWrite {
public:
    SelectionWrite(AtspiText* text, AtspiEditableText* editable, AtspiAccessible* a, TextUnit unit)
        : text_(text), editable_(editable), a_(a), unit_(unit) {}

    // Reads the selection's text and the anchors around it.
    AXError begin(const ToolkitRange& at, std::int64_t count) {
        start_ = at.start;
        count_ = count;
        const std::int64_t from = std::max<std::int64_t>(0, at.start - kAnchorLength);
        const std::int64_t to = std::min<std::int64_t>(count, at.end + kAnchorLength);
        auto window = windowOf(text_, a_, unit_, from, to);
        if (!window.ok()) return window.error;
        const Window& w = window.value;
        const qsizetype s = w.indexOf(at.start);
        const qsizetype e = w.indexOf(at.end);
        anchors_.before = w.text.left(s);
        original_ = w.text.mid(s, e - s);
        anchors_.after = w.text.mid(e);
        anchors_.beforeAtStart = from == 0;
        anchors_.afterAtEnd = to == count;
        return kAXErrorSuccess;
    }

private:
    bool remove(std::int64_t start, std::int64_t end) {
        Call del(a_);
        const bool done =
            atspi_editable_text_delete_text(editable_, toGint(start), toGint(end), del.error()) &&
            !del.failed();
        if (!done) failure_ = del.code();
        return done;
    }

    bool insert(std::int64_t at, const QString& s) {
        if (s.isEmpty()) return true;
        const QByteArray utf8 = s.toUtf8();
        Call insert(a_);
        const bool done =
            atspi_editable_text_insert_text(editable_, toGint(at), utf8.constData(),
                                            toGint(insertionLength(s, unit_)), insert.error()) &&
            !insert.failed();
        if (!done) failure_ = insert.code();
        return done;
    }

public:
    // Writes the replacement over the selection `at` without ever taking out a character of the person's
    // text that it does not prove replaced: the replacement goes in right after the selection first, and
    // the selection is taken out only once the replacement is seen standing right after it, between the
    // person's own text. Whatever the toolkit made of an insertion it did not take whole is taken out again,
    // where the anchors prove it stands, and the selection is made again. A text that cannot be proven
    // either way is left as it is (kAXErrorWriteUnconfirmed).
    AXError run(const ToolkitRange& at, const QString& replacement) {
        const TextAnchors afterOriginal{anchors_.before + original_, anchors_.after, anchors_.beforeAtStart,
                                        anchors_.afterAtEnd};
        insert(at.end, replacement);
        auto window = readBack(original_.size() + replacement.size());
        if (!window.ok()) return kAXErrorWriteUnread;
        const Window& w = window.value;
        const auto inserted = findWritten(w.text, w.atStart, w.indexOf(at.end), afterOriginal, replacement);
        if (!inserted) return takeOut(w, w.indexOf(at.end), afterOriginal, replacement.size());
        const qsizetype originalStart = inserted->start - original_.size();
        if (!original_.isEmpty()) remove(w.offsetOf(originalStart), w.offsetOf(inserted->start));
        auto again = readBack(original_.size() + replacement.size());
        if (!again.ok()) return kAXErrorWriteUnread;
        const Window& v = again.value;
        if (const auto written = findWritten(v.text, v.atStart, v.indexOf(at.start), anchors_, replacement)) {
            // Leave the caret after the inserted text, as typing would (some widgets move it to the end).
            Call caret(a_);
            atspi_text_set_caret_offset(text_, toGint(v.offsetOf(written->start + written->length)),
                                        caret.error());
            return kAXErrorSuccess;
        }
        // The selection did not go: the replacement is taken out again from behind it.
        return takeOut(v, v.indexOf(at.end), afterOriginal, replacement.size());
    }

private:
    // Takes out what stands between the person's text and the text after the selection, where the anchors
    // prove it, and makes the selection again: the toolkit's refusal. Nothing when nothing was taken in
    // there; a text that changed length all the same took the write somewhere else.
    AXError takeOut(const Window& w, qsizetype expected, const TextAnchors& around, qsizetype longest) {
        const auto span = findBetweenAnchors(w.text, w.atStart, expected, around, longest + kMovedBy);
        if (!span) return kAXErrorWriteUnconfirmed;
        if (span->length > 0) {
            if (!remove(w.offsetOf(span->start), w.offsetOf(span->start + span->length)))
                return kAXErrorWriteUnconfirmed;
            auto again = readBack(original_.size() + longest);
            if (!again.ok()) return kAXErrorWriteUnread;
            return restored(again.value, again.value.indexOf(start_)) ? refusal() : kAXErrorWriteUnconfirmed;
        }
        if (!restored(w, w.indexOf(start_))) return kAXErrorWriteUnconfirmed;
        return w.count == count_ ? refusal() : kAXErrorWriteElsewhere;
    }

    Got<Window> readBack(qsizetype longest) {
        const std::int64_t reach = kAnchorLength + kMovedBy;
        return windowOf(text_, a_, unit_, start_ - reach, start_ + longest + reach);
    }

    // Whether the window holds the person's text as it was; the selection is then made again.
    bool restored(const Window& w, qsizetype expected) {
        const auto original = findWritten(w.text, w.atStart, expected, anchors_, original_);
        if (!original || w.text.mid(original->start, original->length) != original_) return false;
        if (!original_.isEmpty())
            selectRange(text_, a_, w.offsetOf(original->start),
                        w.offsetOf(original->start + original->length));
        return true;
    }

    AXError refusal() const { return failure_ != kAXErrorSuccess ? failure_ : kAXErrorFailure; }

    AtspiText* text_;
    AtspiEditableText* editable_;
    AtspiAccessible* a_;
    TextUnit unit_;
    std::int64_t start_ = 0;
    std::int64_t count_ = 0;  // the text's length before the write
    TextAnchors anchors_;
    QString original_;
    AXError failure_ = kAXErrorSuccess;
};

}  // namespace

AXError replaceSelectedText(AtspiAccessible* a, const QString& replacement) {
    // A D-Bus string ends at a NUL character: the toolkit would be given less than it is told to insert.
    if (replacement.contains(QChar(0))) return kAXErrorIllegalArgument;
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
    SelectionWrite write(text.get(), editable.get(), a, sel.value.unit);
    if (const AXError e = write.begin(at, sel.value.count); e != kAXErrorSuccess) return e;
    // Whatever a call answers, the text is read back: a refused call may have done part of its work, and one
    // that ran out of time leaves a text that cannot be read yet, which is reported, never undone.
    return write.run(at, replacement);
}

}  // namespace quenmar::platform::atspi

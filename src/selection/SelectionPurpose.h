#pragma once

// What a capture is for. The purpose changes which applications are refused, whether the target's Copy menu
// item is used, and how many copy attempts the keyboard-and-clipboard route makes.

namespace quenmar {

enum class SelectionPurpose {
    plain,          // reads and replacements asked for explicitly
    shortcut,       // the global hot key
    guardedReread,  // the re-read inside the guarded replacement
};

// The same three cases as seen by the keyboard-and-clipboard reader.
enum class ClipboardSelectionReadPolicy { plain, shortcut, guardedReread };

inline ClipboardSelectionReadPolicy clipboardPolicy(SelectionPurpose purpose) {
    switch (purpose) {
        case SelectionPurpose::shortcut:
            return ClipboardSelectionReadPolicy::shortcut;
        case SelectionPurpose::guardedReread:
            return ClipboardSelectionReadPolicy::guardedReread;
        case SelectionPurpose::plain:
            break;
    }
    return ClipboardSelectionReadPolicy::plain;
}

}  // namespace quenmar

/*
 * Holds the one accent source that answers are coloured from, in a static slot that starts with a
 * palette-based default. Reading goes through installed and replacing through install, and the
 * slot is never left null.
 */
#include "app/rendering/AnswerAccent.h"

namespace quenmar {

namespace {

class PaletteAccent final : public AnswerAccent {
public:
    QColor color(AssistAccentPalette::Role role, const QPalette& palette) const override {
        using Role = AssistAccentPalette::Role;
        switch (role) {
            case Role::link:
                return palette.color(QPalette::Link);
            case Role::onSelection:
                return palette.color(QPalette::HighlightedText);
            case Role::bubble: {
                QColor bubble = palette.color(QPalette::Highlight);
                // The highlight at 14 percent opacity, so the background shows through the bubble.
                bubble.setAlphaF(0.14f);
                return bubble;
            }
            case Role::text:
            case Role::bar:
            case Role::selection:
            case Role::graphic:
            case Role::fill:
                // These roles share the plain highlight returned below the switch.
                break;
        }
        return palette.color(QPalette::Highlight);
    }
};

std::shared_ptr<const AnswerAccent>& slot() {
    static std::shared_ptr<const AnswerAccent> accent = std::make_shared<PaletteAccent>();
    return accent;
}

}  // namespace

const AnswerAccent& AnswerAccent::installed() {
    return *slot();
}

void AnswerAccent::install(std::shared_ptr<const AnswerAccent> accent) {
    // Replacing the accent drops the slot's ownership of the old one, so a reference from
    // installed must not be kept across this call.
    slot() = accent ? std::move(accent) : std::make_shared<PaletteAccent>();
}

}  // namespace quenmar

#pragma once

// Screens for placing an Assist window in tests: one 1440 × 900 screen whose usable area starts under a
// 25-pixel panel, unless a test sets others.
//
//   screens.all.append({QRect(1440, 0, 1280, 800), QRect(1440, 0, 1280, 775)});
//   screens.at = QPoint(1500, 10);   // the pointer is on the second screen

#include "app/assistwindow/AssistScreens.h"

namespace quenmar::test {

class FakeAssistScreens final : public AssistScreens {
public:
    QList<Screen> all = {{QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)}};
    // The first screen when none is set.
    std::optional<Screen> main;
    QPoint at = QPoint(700, 400);

    QList<Screen> screens() const override { return all; }
    std::optional<Screen> mainScreen() const override {
        if (main) return main;
        if (all.isEmpty()) return std::nullopt;
        return all.first();
    }
    QPoint pointer() const override { return at; }
};

}  // namespace quenmar::test

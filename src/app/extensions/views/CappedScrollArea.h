#pragma once

// A page that scrolls on its own: as tall as its content, but never taller than the cap its rule gives for
// the height of the screen it is shown on (none without a screen). The cap is worked out again whenever
// the page is shown. Passive: the rule decides.

#include <QScrollArea>

#include <optional>

namespace quenmar {

class CappedScrollArea final : public QScrollArea {
public:
    using CapRule = int (*)(std::optional<int> screenHeight);

    // Takes `content`, whose width it keeps.
    CappedScrollArea(QWidget* content, CapRule rule, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    int cap() const { return cap_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateCap();

    CapRule rule_;
    int cap_ = 0;
};

}  // namespace quenmar

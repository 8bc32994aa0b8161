#pragma once

// The small busy spinner of the Assist window's footer: spokes turning while work runs, hidden otherwise.

#include <QTimer>
#include <QWidget>

namespace quenmar {

class AssistSpinner final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 16;

    explicit AssistSpinner(QWidget* parent = nullptr);

    void setSpinning(bool spinning);
    bool isSpinning() const { return timer_.isActive(); }

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    int step_ = 0;
};

}  // namespace quenmar

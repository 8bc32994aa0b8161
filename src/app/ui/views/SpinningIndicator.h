#pragma once

// A small spinning progress indicator: twelve spokes turning while work is under way, hidden otherwise.

#include <QTimer>
#include <QWidget>

namespace quenmar::ui {

class SpinningIndicator final : public QWidget {
    Q_OBJECT

public:
    explicit SpinningIndicator(int diameter = 16, QWidget* parent = nullptr);

    void start();
    void stop();
    bool isSpinning() const { return timer_.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int diameter_;
    int step_ = 0;
    QTimer timer_;
};

}  // namespace quenmar::ui

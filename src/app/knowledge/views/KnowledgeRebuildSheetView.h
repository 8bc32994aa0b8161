#pragma once

// What the rebuild question shows under its title: the plan's message, and the sentence the user ticks
// before Rebuild may be pressed. Both wrap at the given width; the sentence is a check box whose title is
// a wrapping label (a click on it ticks the box too).

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

namespace quenmar {

class KnowledgeRebuildSheetView final : public QWidget {
    Q_OBJECT

public:
    KnowledgeRebuildSheetView(const QString& message, const QString& confirmation, int width,
                              QWidget* parent = nullptr);

    QCheckBox* checkbox() const { return checkbox_; }
    bool isConfirmed() const;
    // Called with the box's new state each time it is ticked or unticked.
    std::function<void(bool)> onChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* checkbox_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* confirmation_ = nullptr;
};

}  // namespace quenmar

#pragma once

// The "Conversation History" window: a filter field, a note on which conversations are kept, the table of
// saved conversations (title, date, systems), a status line and the Delete and Open buttons. Closing only
// hides it.

#include "app/conversations/ConversationHistoryView.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace quenmar {

class ConversationHistoryTableModel;

class ConversationHistoryWindow final : public QWidget, public ConversationHistoryView {
    Q_OBJECT

public:
    // Which conversations the window lists, under the filter field.
    static inline const QString keptNote = QStringLiteral(
        "Conversations asked in Ask tabs are kept here. An explanation, a reply or a translation of a "
        "selection opens in a window of its own and is not kept.");

    explicit ConversationHistoryWindow(QWidget* parent = nullptr);

    void showRows(const QList<ConversationHistoryRow>& rows) override;
    int selectedRow() const override;
    void showStatus(const QString& text) override;
    void enableButtons(bool open, bool remove) override;
    void present() override;
    bool isShown() const override { return isVisible(); }
    QObject* window() override { return this; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The date column's width at the default font.
    static constexpr int kDateWidth = 150;

    void applyColours();
    void fitDateColumn();

    QLineEdit* search_;
    QTableView* table_;
    ConversationHistoryTableModel* rows_;
    QLabel* status_;
    QPushButton* openButton_;
    QPushButton* deleteButton_;
    bool placed_ = false;
};

}  // namespace quenmar

#pragma once

// Helpers of the connection panes' widget tests: a member's pane over held extension runs, found controls,
// clicks and typing, and the form's rows read back in order.

#include "app/extensions/views/ConnectionsPane.h"
#include "app/extensions/views/ExtensionPanes.h"
#include "app/extensions/views/PlaceholderNote.h"
#include "support/FakeClock.h"
#include "support/FakeExtensionRuns.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <memory>
#include <type_traits>

namespace quenmar::test {

// What a person reads in a tool tip, drawn as Qt draws one (a label guessing rich text), so that anything
// the text would load is loaded now.
inline QString shownAsToolTip(const QString& tip) {
    QLabel drawn;
    drawn.setText(tip);
    (void)drawn.grab();
    QTextDocument document;
    if (Qt::mightBeRichText(tip)) {
        document.setHtml(tip);
    } else {
        document.setPlainText(tip);
    }
    return document.toPlainText();
}

using quenmar::testing::FakeExtensionRuns;

// The factory the Extensions tab is given for a command word; none for a word without a pane.
inline ExtensionsPage::PaneFactory paneFactory(const QString& command,
                                               const ExtensionPaneServices& services) {
    for (const ExtensionRegistration& entry : extensionRegistrations()) {
        if (entry.word == command) return quenmar::paneFactory(entry, services);
    }
    return {};
}

// Sizes a pane as the settings page around it does: its preferred width, and the height its content needs
// at that width (wrapping notes included).
inline void layOutAsPage(QWidget& pane) {
    const int width = std::max(pane.sizeHint().width(), pane.minimumSizeHint().width());
    const int height = pane.hasHeightForWidth() ? pane.heightForWidth(width) : pane.sizeHint().height();
    pane.resize(width, std::max(height, pane.minimumSizeHint().height()));
    QCoreApplication::processEvents();
}

template <class Family, class FormWidget, class Controller = ConnectionsPaneController<Family>>
struct PaneUi {
    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    FakeClock clock;
    FakeDialogs dialogs;
    std::unique_ptr<ConnectionsPane> pane{made(runs, clock, dialogs)};

    PaneUi() { pane->show(); }

    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    void finish(size_t run, Result<QString, ExtensionRunError> result) {
        runs->finish(run, std::move(result));
        settle();
    }
    template <class T>
    T* find(const QString& name) {
        return child<T>(pane.get(), name);
    }
    void type(const QString& field, const QString& text) {
        QLineEdit* edit = find<QLineEdit>(field);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void click(const QString& button) { QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton); }
    void select(int row) {
        auto* list = find<QListWidget>("connectionList");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    QString status() { return find<QLabel>("statusLabel")->text(); }

    // The form's rows in order: a heading as "# Title", else "Label: what the control shows" (a field's
    // placeholder, a popup's or a checkbox's text).
    QStringList formRows() {
        QStringList rows;
        const auto* grid = pane->findChild<QGridLayout*>();
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QLayoutItem* first = grid->itemAtPosition(row, 0);
            const QLayoutItem* second = grid->itemAtPosition(row, 1);
            if (first && first == second) {
                // A heading, or a control over both columns.
                if (auto* heading = qobject_cast<QLabel*>(first->widget())) {
                    rows << "# " + heading->text();
                } else {
                    rows << "<both columns>: " + shown(first->widget());
                }
                continue;
            }
            const QString label = first ? qobject_cast<QLabel*>(first->widget())->text() : QString();
            rows << label + ": " + shown(second->widget());
        }
        return rows;
    }

private:
    // The pane as the Extensions tab makes it, without secret stores of its own.
    static ConnectionsPane* made(std::shared_ptr<ExtensionRuns> runs, platform::Clock& clock,
                                 ui::Dialogs& dialogs) {
        return ConnectionsPane::make<Family, FormWidget, Controller>(std::move(runs), clock, dialogs);
    }
    static QString shown(QWidget* control) {
        if (auto* edit = qobject_cast<QLineEdit*>(control)) return PlaceholderNote::wholePlaceholder(*edit);
        if (auto* popup = qobject_cast<QComboBox*>(control)) return popup->currentText();
        if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
        if (auto* edit = control->findChild<QLineEdit*>()) {
            const bool chooser = control->findChild<QPushButton*>() != nullptr;
            return PlaceholderNote::wholePlaceholder(*edit) + (chooser ? " [Choose\u2026]" : "");
        }
        return {};
    }
};

}  // namespace quenmar::test

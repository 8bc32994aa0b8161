/*
 * Builds a form from the rows of KnowledgeQuestions::storeRows and moves its contents in and out
 * as StoreSheetValues. Each row but the last becomes a line edit appended to fields_, and the last
 * becomes the SSL pop-up. Values and fields are matched by row position alone, so the order of
 * storeRows, kControlNames, kPasswordRow, setValues and values must change together.
 */
#include "app/knowledge/views/StoreSheet.h"

#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <iterator>

namespace quenmar {
namespace {

constexpr int kControlWidth = 260;
// The object names of the rows' controls, in the rows' order; the last row is the SSL pop-up.
const char* const kControlNames[] = {"storeName", "storeHost",     "storePort", "storeDatabase",
                                     "storeUser", "storePassword", "storeSsl"};
// Counted from 0 in fields_; both the hidden echo and the reading of the password depend on it.
constexpr int kPasswordRow = 5;

}  // namespace

StoreSheet::StoreSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("storeSheet"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(ui::scaled(8));
    grid->setHorizontalSpacing(ui::scaled(10));
    const QList<KnowledgeQuestions::StoreRow>& rows = KnowledgeQuestions::storeRows();
    for (int row = 0; row < rows.size(); ++row) {
        QWidget* control = nullptr;
        // With seven rows, rows 0 to 5 become line edits and row 6 the pop-up.
        if (row + 1 < rows.size()) {
            auto* field = new QLineEdit(rows[row].initial, this);
            field->setPlaceholderText(rows[row].placeholder);
            fields_.append(field);
            control = field;
        } else {
            ssl_ = new QComboBox(this);
            ssl_->addItems(KnowledgeQuestions::sslModes());
            ssl_->setCurrentText(KnowledgeQuestions::defaultSslMode);
            control = ssl_;
        }
        // The index stops at the last name: a row 7 would take index 6 again instead of reading
        // past the array.
        control->setObjectName(
            QLatin1String(kControlNames[std::min<int>(row, std::size(kControlNames) - 1)]));
        control->setFixedWidth(ui::scaled(kControlWidth));
        auto* label = new QLabel(rows[row].label, this);
        label->setTextFormat(Qt::PlainText);
        label->setBuddy(control);
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // QList::value gives a null pointer for an index out of range, so a shorter form skips this
    // step.
    if (QLineEdit* password = fields_.value(kPasswordRow)) {
        password->setEchoMode(QLineEdit::Password);
        password->setToolTip(ui::literalToolTip(KnowledgeQuestions::passwordToolTip));
    }
}

void StoreSheet::setValues(const KnowledgeQuestions::StoreSheetValues& values) {
    const QString texts[] = {values.name,     values.host, values.port,
                             values.database, values.user, values.password};
    // Bounded by both lists, so a field without a matching text keeps what it holds.
    for (int row = 0; row < fields_.size() && row < int(std::size(texts)); ++row)
        fields_[row]->setText(texts[row]);
    if (ssl_ && ssl_->findText(values.sslMode) >= 0) ssl_->setCurrentText(values.sslMode);
}

QWidget* StoreSheet::firstField() const {
    return fields_.value(0);
}

KnowledgeQuestions::StoreSheetValues StoreSheet::values() const {
    // A row that has no field reads as an empty string.
    const auto text = [this](int row) { return row < fields_.size() ? fields_[row]->text() : QString(); };
    KnowledgeQuestions::StoreSheetValues values;
    values.name = text(0);
    values.host = text(1);
    values.port = text(2);
    values.database = text(3);
    values.user = text(4);
    values.password = text(kPasswordRow);
    // The index is -1 when nothing is chosen, which gives an empty mode.
    values.sslMode = ssl_ && ssl_->currentIndex() >= 0 ? ssl_->currentText() : QString();
    return values;
}

}  // namespace quenmar

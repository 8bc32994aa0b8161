/*
 * Builds the controls once in the constructor and redraws them from the model each time it signals
 * a change. Edits travel the other way: a combo box, text field or button calls the model and sets
 * no other widget itself, and the model's changed signal leads back into draw(). rows_ ties a
 * field's name to its label, control and lock line; the same name keys the model's values and
 * looks, so it has to match on both sides. draw() touches widgets from the whole block, which is
 * why the constructor calls it last.
 */
#include "app/knowledge/views/KnowledgeEmbeddingsView.h"

#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/SecretKeeping.h"
#include "app/ui/SettingsContentNotices.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace quenmar {

namespace {

// Widths before ui::scaled. The control width serves twice, as the column's minimum and as the
// fixed width of each control in it, so column and fields change together.
constexpr int labelColumnWidth = 130;
constexpr int controlColumnWidth = 270;
constexpr int lockColumnWidth = 130;

// Position of a value in allCases<E>(), used as a combo box index, so the box has to list its
// items in the order of the cases. The second case gives 1; a value that is not among them gives
// 0, the first item.
template <class E>
int indexOf(E value) {
    const auto cases = allCases<E>();
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i] == value) return int(i);
    return 0;
}

// Greys out one entry while the rest of the box stays usable. It goes through the
// QStandardItemModel a combo box has by default; with another kind of model, or an index past the
// end, nothing changes.
void setItemEnabled(QComboBox* popup, int index, bool enabled) {
    if (auto* items = qobject_cast<QStandardItemModel*>(popup->model())) {
        if (QStandardItem* item = items->item(index)) item->setEnabled(enabled);
    }
}

// draw() runs after each model change; a label whose text is the same is left alone, so text the
// user has selected in the result line is not disturbed.
void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

}  // namespace

// A model passed in is not owned and has to outlive the view, which reads it again on palette
// changes. Without one the view makes its own, with itself as the parent.
KnowledgeEmbeddingsView::KnowledgeEmbeddingsView(KnowledgeEmbeddingsModel* model, QWidget* parent)
    : QWidget(parent), model_(model ? model : new KnowledgeEmbeddingsModel(this)) {
    setObjectName(QStringLiteral("knowledgeEmbeddings"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(ui::scaled(8));

    QLabel* title = label(QStringLiteral("title"), QStringLiteral("Embeddings"), 13, false);
    title->setFont(ui::systemFont(13, QFont::Bold));
    stack->addWidget(title);

    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(ui::scaled(8));
    QLabel* modeLabel =
        label(QStringLiteral("modeLabel"), QStringLiteral("Default for new sources"), 11, false);
    // label() turns word wrap on; the one-line captions and lock texts turn it off again.
    modeLabel->setWordWrap(false);
    modeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mode_ = popup(QStringLiteral("mode"), KnowledgeEmbeddingsModel::modeItems());
    modeLabel->setBuddy(mode_);
    mode_->setAccessibleName(modeLabel->text());
    mode_->setFixedWidth(ui::scaled(240));
    modeLock_ = label(QStringLiteral("modeLock"), {}, 10, true);
    modeLock_->setWordWrap(false);
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(mode_);
    modeRow->addWidget(modeLock_);
    modeRow->addStretch(1);
    stack->addLayout(modeRow);

    privacy_ = label(QStringLiteral("privacy"), {}, 11, true);
    stack->addWidget(privacy_);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(ui::scaled(6));
    grid->setHorizontalSpacing(ui::scaled(8));
    grid->setColumnMinimumWidth(0, ui::scaled(labelColumnWidth));
    grid->setColumnMinimumWidth(1, ui::scaled(controlColumnWidth));
    grid->setColumnMinimumWidth(2, ui::scaled(lockColumnWidth));
    // The empty fourth column takes the spare width, so the three real columns keep to the left at
    // their own size.
    grid->setColumnStretch(3, 1);
    for (const KnowledgeEmbeddingsModel::FieldRow& field : KnowledgeEmbeddingsModel::fieldRows())
        addRow(grid, field);
    stack->addLayout(grid);

    disclosure_ = new QWidget(this);
    disclosure_->setObjectName(QStringLiteral("disclosure"));
    auto* disclosureRow = new QHBoxLayout(disclosure_);
    disclosureRow->setContentsMargins(0, 0, 0, 0);
    disclosureRow->setSpacing(ui::scaled(4));
    advancedToggle_ = new QToolButton(disclosure_);
    advancedToggle_->setObjectName(QStringLiteral("advancedToggle"));
    advancedToggle_->setCheckable(true);
    advancedToggle_->setAutoRaise(true);
    advancedToggle_->setArrowType(Qt::RightArrow);
    advancedToggle_->setAccessibleName(QStringLiteral("Advanced"));
    disclosureRow->addWidget(advancedToggle_);
    QLabel* advancedLabel = label(QStringLiteral("advancedLabel"), QStringLiteral("Advanced"), 11, false);
    // label() makes its labels children of the view; this one moves into disclosure_, so hiding
    // that widget hides the arrow and its caption together.
    advancedLabel->setParent(disclosure_);
    advancedLabel->setWordWrap(false);
    disclosureRow->addWidget(advancedLabel);
    disclosureRow->addStretch(1);
    stack->addWidget(disclosure_);

    notice_ = label(QStringLiteral("notice"), {}, 11, false);
    stack->addWidget(notice_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(ui::scaled(8));
    saveButton_ = new QPushButton(QStringLiteral("Save"), this);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setToolTip(QStringLiteral("Save sends nothing and changes no source."));
    testButton_ = new QPushButton(QStringLiteral("Test"), this);
    testButton_->setObjectName(QStringLiteral("testButton"));
    testButton_->setToolTip(
        QStringLiteral("Test sends built-in sample sentences (three statements and one question) "
                       "and nothing from your documents or questions."));
    buttons->addWidget(saveButton_);
    buttons->addWidget(testButton_);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    sends_ = label(QStringLiteral("sends"), KnowledgeEmbeddingsModel::sendsNote, 10, true);
    stack->addWidget(sends_);
    result_ = label(QStringLiteral("result"), {}, 10, true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(result_);

    // activated comes only from the user's choice, not from setCurrentIndex, so draw() can set the
    // box without the model hearing its own value back.
    connect(mode_, &QComboBox::activated, this,
            [this](int index) { model_->choose(QStringLiteral("mode"), index); });
    connect(advancedToggle_, &QToolButton::toggled, this,
            [this](bool open) { model_->setAdvancedOpen(open); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { model_->save(); });
    connect(testButton_, &QPushButton::clicked, this, [this] { model_->test(); });
    // Connected before the first draw(), but draw() is still called directly below, because a
    // model that was filled earlier has no reason to signal again.
    connect(model_, &KnowledgeEmbeddingsModel::changed, this, &KnowledgeEmbeddingsView::draw);

    applyColours();
    draw();
}

// Makes a plain-text, wrapping label, so markup in a model's text is shown as typed. With
// `secondary` the label also joins secondaryLabels_, and applyColours() then keeps its colour in
// step with the palette.
QLabel* KnowledgeEmbeddingsView::label(const QString& objectName, const QString& text, qreal size,
                                       bool secondary) {
    auto* label = new QLabel(text, this);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(ui::systemFont(size));
    if (secondary) secondaryLabels_ << label;
    return label;
}

QComboBox* KnowledgeEmbeddingsView::popup(const QString& objectName, const QStringList& items) {
    auto* popup = new QComboBox(this);
    popup->setObjectName(objectName);
    popup->addItems(items);
    popup->setFont(ui::systemFont(11));
    return popup;
}

// Adds one field as caption, control and lock line and records the three in rows_ under the
// field's name. The name also becomes the control's object name, with "Label" and "Lock" appended
// for its neighbours: "key" gives "keyLabel" and "keyLock".
void KnowledgeEmbeddingsView::addRow(QGridLayout* grid, const KnowledgeEmbeddingsModel::FieldRow& field) {
    QLabel* rowLabel = label(field.name + QStringLiteral("Label"), field.label, 11, false);
    rowLabel->setWordWrap(false);
    rowLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QWidget* control = nullptr;
    // Two fields offer fixed choices and report an index through choose(); the others are free
    // text and report through editText().
    if (field.name == QStringLiteral("encoding") || field.name == QStringLiteral("inputContract")) {
        QComboBox* choice = popup(field.name, field.name == QStringLiteral("encoding")
                                                  ? KnowledgeEmbeddingsModel::encodingItems()
                                                  : KnowledgeEmbeddingsModel::inputCheckItems());
        connect(choice, &QComboBox::activated, this,
                [this, name = field.name](int index) { model_->choose(name, index); });
        control = choice;
    } else {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(field.name);
        edit->setFont(ui::systemFont(11));
        edit->setPlaceholderText(field.placeholder);
        if (field.name == QStringLiteral("key")) {
            edit->setEchoMode(QLineEdit::Password);
            edit->setToolTip(ui::literalToolTip(
                ui::SecretKeeping::inKeyring(QStringLiteral("It is never written to a log or an error."))));
        }
        // textEdited, unlike textChanged, stays silent on setText, so draw() filling the field is
        // not taken for an edit.
        connect(edit, &QLineEdit::textEdited, this,
                [this, name = field.name](const QString& text) { model_->editText(name, text); });
        control = edit;
    }
    control->setFixedWidth(ui::scaled(controlColumnWidth));
    rowLabel->setBuddy(control);
    control->setAccessibleName(field.label);
    QLabel* lock = label(field.name + QStringLiteral("Lock"), {}, 10, true);
    lock->setWordWrap(false);
    // An empty QGridLayout already counts one row, so the first field lands in row 1, the next in
    // row 2.
    const int at = grid->rowCount();
    grid->addWidget(rowLabel, at, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(control, at, 1);
    grid->addWidget(lock, at, 2);
    rows_.insert(field.name, {rowLabel, control, lock, field.advanced});
}

// Copies the model's look and form into the widgets and sends nothing back. It can run at any time
// after construction, as it only sets states and keeps no record of what changed.
void KnowledgeEmbeddingsView::draw() {
    const KnowledgeEmbeddingsLook& look = model_->look();
    const KnowledgeEmbeddingForm& form = model_->form();

    mode_->setEnabled(look.modeEnabled);
    // Item 1 is the service choice, as the index set just below shows. Only that entry is switched
    // here; the whole box follows modeEnabled.
    setItemEnabled(mode_, 1, look.serviceItemEnabled);
    mode_->setCurrentIndex(form.useService ? 1 : 0);
    setTextIfChanged(modeLock_, look.modeLock);
    setTextIfChanged(privacy_, look.privacy);

    const QMap<QString, QString> values = KnowledgeEmbeddingForm::values(form);
    for (auto it = rows_.constBegin(); it != rows_.constEnd(); ++it) {
        const Row& row = it.value();
        // Advanced rows follow their own flag, the others the service flag; caption, control and
        // lock line always go together so that no part of a row is left behind.
        const bool shown = row.advanced ? look.advancedRowsShown : look.serviceRowsShown;
        row.label->setVisible(shown);
        row.control->setVisible(shown);
        row.lock->setVisible(shown);
        const KnowledgeEmbeddingsLook::Field field = look.fields.value(it.key());
        row.control->setEnabled(field.enabled);
        setTextIfChanged(row.lock, field.lock);
        if (auto* edit = qobject_cast<QLineEdit*>(row.control)) {
            // setText would put the cursor at the end. While the user types in the middle of a
            // field and the model holds the same text, the field is left untouched and the cursor
            // stays put.
            if (edit->text() != values.value(it.key())) edit->setText(values.value(it.key()));
        }
    }
    // The names "encoding", "inputContract" and "key" have to be among fieldRows() with these
    // control types: a missing row gives a null control here, and the result is used unchecked.
    qobject_cast<QComboBox*>(rows_.value(QStringLiteral("encoding")).control)
        ->setCurrentIndex(indexOf(form.encoding));
    qobject_cast<QComboBox*>(rows_.value(QStringLiteral("inputContract")).control)
        ->setCurrentIndex(indexOf(form.inputCheck));
    // Replaces the placeholder addRow() set from the field's description, since the key's hint
    // changes with the model's state.
    qobject_cast<QLineEdit*>(rows_.value(QStringLiteral("key")).control)
        ->setPlaceholderText(look.keyPlaceholder);

    disclosure_->setVisible(look.disclosureShown);
    // The arrow reads the button's own checked state, so it points down exactly while the button
    // is down.
    advancedToggle_->setArrowType(advancedToggle_->isChecked() ? Qt::DownArrow : Qt::RightArrow);
    sends_->setVisible(look.disclosureShown);
    testButton_->setVisible(look.disclosureShown);
    saveButton_->setEnabled(look.saveEnabled);
    testButton_->setEnabled(look.testEnabled);
    setTextIfChanged(notice_, look.notice);
    notice_->setVisible(!look.notice.isEmpty());
    setTextIfChanged(result_, look.result.text);
    result_->setVisible(!look.result.text.isEmpty());
    applyColours();
    // Rows, notice and result appear and vanish above, which changes the height the block needs,
    // so the request comes last.
    ui::SettingsContentNotices::center().postNeedsFit(this);
}

// Labels painted by applyColours() hold an explicit text colour that a new palette does not
// replace, so it has to be worked out again.
void KnowledgeEmbeddingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

// Takes the colours from the view's palette, not from the labels', which already hold a painted
// colour.
void KnowledgeEmbeddingsView::applyColours() {
    const ui::ColorRoles colours(palette());
    auto paint = [](QLabel* label, const QColor& colour) {
        QPalette palette = label->palette();
        // Setting an equal colour would only cause another palette change and repaint on each
        // draw().
        if (palette.color(QPalette::WindowText) == colour) return;
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    };
    // result_ was made as a secondary label but takes its colour from the result's tone. Without
    // the exception it would be painted twice, first grey and then in its tone.
    for (QLabel* label : secondaryLabels_)
        if (label != result_) paint(label, colours.color(ui::ColorRole::secondaryLabel));
    paint(notice_, colours.red());
    paint(result_, ui::toneColor(model_->look().result.tone, colours));
}

}  // namespace quenmar

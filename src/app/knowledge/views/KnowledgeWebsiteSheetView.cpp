/*
 * Draws the form, buttons, message line and report of one website session and keeps them in step
 * with it. What the person changes goes through readFields, which reads all the controls and
 * replaces the session's form. What the session changes comes back through its onChange to sync,
 * which takes a look from KnowledgeWebsiteSheetModel and applies it. Close and Escape go through
 * exits_, which either keeps the sheet or ends in onClose.
 */
#include "app/knowledge/views/KnowledgeWebsiteSheetView.h"

#include "app/knowledge/views/KnowledgeReportView.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/views/FocusReturn.h"
#include "app/ui/views/SpinningIndicator.h"
#include "app/ui/views/TabChain.h"
#include "app/ui/views/TonedLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenmar {
namespace {

// At the default font, 640 less two side insets of 20 leaves 600 for the form, so a wide field of
// 380 leaves 220 for the labels and the gaps.
constexpr int kWidth = 640;
constexpr int kWideField = 380;
constexpr int kNarrowField = 80;
constexpr int kSideInset = 20;
// The message line is cut to this many lines; the tooltip holds all of it.
constexpr int kMessageLines = 4;

QLineEdit* field(const QString& objectName, const QString& placeholder, int width, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->setFixedWidth(ui::scaled(width));
    return edit;
}

// In a dialog a push button is an auto-default one unless told otherwise, and Enter in a field
// would press it. With that off, Enter in the address field starts no run.
QPushButton* button(const QString& objectName, const QString& title, const QString& toolTip,
                    QWidget* parent) {
    auto* push = new QPushButton(ui::literalButtonText(title), parent);
    push->setObjectName(objectName);
    push->setToolTip(ui::literalToolTip(toolTip));
    push->setAutoDefault(false);
    return push;
}

QLabel* note(const QString& objectName, QWidget* parent) {
    auto* label = new ui::NoteLabel(QString(), parent);
    label->setObjectName(objectName);
    return label;
}

}  // namespace

// The session must not be null. The parameter is moved from first, so the layout is read through
// the member session_, which therefore has to be declared before layout_.
KnowledgeWebsiteSheetView::KnowledgeWebsiteSheetView(std::shared_ptr<KnowledgeWebsiteSession> session,
                                                     ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      session_(std::move(session)),
      layout_(KnowledgeWebsiteSheetModel::layout(session_->kind())) {
    build();
    // Only possible after build, which makes the message line it refers to, and needed before
    // sync, which reads its note.
    exits_.emplace(*this, *messageLabel_, dialogs);
    fill();
    // Set after fill, so the session reports only to a view whose controls are complete. The
    // QPointer makes a late call to a deleted view do nothing.
    session_->onChange = [view = QPointer<KnowledgeWebsiteSheetView>(this)] {
        if (view) view->sync();
    };
    sync();
}

KnowledgeWebsiteSheetView::~KnowledgeWebsiteSheetView() {
    // The session may outlive the sheet (the pane holds it too).
    session_->onChange = nullptr;
}

// Makes every control for either kind of sheet, because fill, fields and sync use them all without
// checking for null. layout_ decides only which are placed and shown.
void KnowledgeWebsiteSheetView::build() {
    intro_ = note(QStringLiteral("intro"), this);
    intro_->setText(layout_.intro);
    nameField_ =
        field(QStringLiteral("nameField"), QStringLiteral("name, e.g. product-docs"), kWideField, this);
    addressField_ =
        field(QStringLiteral("addressField"), QStringLiteral("https://example.com/docs/"), kWideField, this);
    scopePopUp_ = new QComboBox(this);
    scopePopUp_->setObjectName(QStringLiteral("scopePopUp"));
    // The model exchanges the choice as an index, so the order of these items is part of its
    // meaning; the embedding items below work the same way.
    scopePopUp_->addItems(KnowledgeWebsiteSheetModel::scopeItems());
    prefixField_ = field(QStringLiteral("prefixField"), QStringLiteral("empty: the folder of the address"),
                         kWideField, this);
    pagesField_ = field(QStringLiteral("pagesField"), QStringLiteral("default"), kNarrowField, this);
    depthField_ = field(QStringLiteral("depthField"), QStringLiteral("default"), kNarrowField, this);
    concurrencyField_ =
        field(QStringLiteral("concurrencyField"), QStringLiteral("default"), kNarrowField, this);
    embeddingPopUp_ = new QComboBox(this);
    embeddingPopUp_->setObjectName(QStringLiteral("embeddingPopUp"));
    embeddingPopUp_->addItems(KnowledgeWebsiteSheetModel::embeddingItems());
    embeddingNote_ = note(QStringLiteral("embeddingNote"), this);
    removeGoneBox_ = new QCheckBox(QStringLiteral("Remove pages that are gone"), this);
    removeGoneBox_->setObjectName(QStringLiteral("removeGoneBox"));
    removeGoneBox_->setToolTip(QStringLiteral(
        "Also remove from the source the pages the site no longer has. Each page is checked first; a page "
        "missing from a walk that did not finish is never removed."));
    previewButton_ = button(QStringLiteral("previewButton"), QStringLiteral("Preview"),
                            QStringLiteral("Contact the site and list what would be read. Nothing is indexed "
                                           "and no source changes."),
                            this);
    indexButton_ = button(QStringLiteral("indexButton"), layout_.indexTitle, layout_.indexToolTip, this);
    saveButton_ =
        button(QStringLiteral("saveButton"), QStringLiteral("Save Settings"),
               QStringLiteral("Keep these scope and limits for the source. Nothing is fetched."), this);
    stopButton_ =
        button(QStringLiteral("stopButton"), QStringLiteral("Stop"),
               QStringLiteral("Ask the run to stop. It finishes the page in hand and keeps the pages "
                              "that are done."),
               this);
    closeButton_ = button(QStringLiteral("closeButton"), QStringLiteral("Close"), QString(), this);
    spinner_ = new ui::SpinningIndicator(16, this);
    spinner_->setObjectName(QStringLiteral("spinner"));
    spinner_->setAccessibleName(QStringLiteral("Working"));
    focus_ = ui::FocusReturn(spinner_);
    messageLabel_ = new ui::StatusLine(this);
    messageLabel_->setObjectName(QStringLiteral("messageLabel"));
    messageLabel_->setMaximumLines(kMessageLines);
    messageLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    messageLabel_->hide();
    output_ = new KnowledgeReportView(this);
    output_->setObjectName(QStringLiteral("output"));
    output_->setMinimumHeight(ui::scaled(160));

    // textEdited, activated and clicked come only from the person's own actions, not from setText,
    // setCurrentIndex or setChecked. With textChanged, for one, fill would run readFields halfway
    // through and overwrite the form with half-filled controls.
    for (QLineEdit* edit :
         {nameField_, addressField_, prefixField_, pagesField_, depthField_, concurrencyField_}) {
        connect(edit, &QLineEdit::textEdited, this, [this] { readFields(); });
    }
    connect(scopePopUp_, &QComboBox::activated, this, [this] { readFields(); });
    connect(embeddingPopUp_, &QComboBox::activated, this, [this] { readFields(); });
    connect(removeGoneBox_, &QCheckBox::clicked, this, [this] { readFields(); });
    // The form is read again right before the run, so the session works on what the controls hold
    // now, and an Escape note still standing is taken down. Index and Save do the same.
    connect(previewButton_, &QPushButton::clicked, this, [this] {
        readFields();
        session_->preview();
    });
    connect(indexButton_, &QPushButton::clicked, this, [this] {
        readFields();
        session_->startIndex();
    });
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        readFields();
        session_->saveSettings();
    });
    // Stop leaves the form alone and only drops the Escape note, so that the next sync shows the
    // session's own message.
    connect(stopButton_, &QPushButton::clicked, this, [this] {
        exits_->note().clear();
        session_->stop();
    });
    connect(closeButton_, &QPushButton::clicked, this, [this] { closeSheet(); });

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(ui::scaled(8));
    grid->setHorizontalSpacing(ui::scaled(10));
    // The empty third column takes the spare width, which keeps the fields next to their labels.
    grid->setColumnStretch(2, 1);
    const auto addRow = [this, grid](const QString& label, QWidget* control) {
        // An empty QGridLayout already counts one row, so the first control goes into row 1 and
        // row 0 stays empty. With a name row, Name is row 1 and the address row 2; without one,
        // the address is row 1.
        const int row = grid->rowCount();
        auto* title = new QLabel(label, this);
        title->setTextFormat(Qt::PlainText);
        grid->addWidget(title, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        title->setBuddy(control);
        control->setAccessibleName(label);
    };
    if (layout_.hasNameRow) addRow(QStringLiteral("Name"), nameField_);
    addRow(layout_.addressLabel, addressField_);
    addRow(QStringLiteral("Read"), scopePopUp_);
    addRow(QStringLiteral("Path prefix"), prefixField_);
    addRow(QStringLiteral("Pages (at most)"), pagesField_);
    addRow(QStringLiteral("Link depth"), depthField_);
    addRow(QStringLiteral("Requests at once"), concurrencyField_);
    if (layout_.hasEmbeddingRow) addRow(QStringLiteral("Embedding"), embeddingPopUp_);
    // Controls of the other kind of sheet are never shown.
    nameField_->setVisible(layout_.hasNameRow);
    embeddingPopUp_->setVisible(layout_.hasEmbeddingRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(ui::scaled(8));
    // Save and the removal box are placed where hasPreview is false but shown by
    // hasSaveAndRemoveGone. A layout must not set both flags, or these two would be visible
    // without a place in the row.
    if (layout_.hasPreview) {
        buttons->addWidget(previewButton_, 0, Qt::AlignVCenter);
        buttons->addWidget(indexButton_, 0, Qt::AlignVCenter);
    } else {
        buttons->addWidget(saveButton_, 0, Qt::AlignVCenter);
        buttons->addWidget(indexButton_, 0, Qt::AlignVCenter);
        buttons->addWidget(removeGoneBox_, 0, Qt::AlignVCenter);
    }
    buttons->addWidget(stopButton_, 0, Qt::AlignVCenter);
    buttons->addWidget(spinner_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    // A child left out of the layout would otherwise be drawn in the view's top left corner, over
    // the intro.
    previewButton_->setVisible(layout_.hasPreview);
    saveButton_->setVisible(layout_.hasSaveAndRemoveGone);
    removeGoneBox_->setVisible(layout_.hasSaveAndRemoveGone);

    // Close stands here only until KnowledgeSheetWindow::open moves it to the window's foot
    // through closeButton(); the row then holds just the stretch.
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(closeButton_);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(ui::scaled(kSideInset), ui::scaled(16), ui::scaled(kSideInset), ui::scaled(16));
    stack->setSpacing(ui::scaled(10));
    stack->addWidget(intro_);
    stack->addLayout(grid);
    stack->addWidget(embeddingNote_);
    stack->addLayout(buttons);
    stack->addWidget(messageLabel_);
    // The report alone stretches, so it takes whatever height is left beyond its minimum.
    stack->addWidget(output_, 1);
    stack->addLayout(closeRow);

    setFixedWidth(ui::scaled(kWidth));
    resize(kWidth, kWidth);
    // The controls were made in another order than they stand in.
    ui::TabChain::inReadingOrder(this);
}

// Loads the session's form into the controls, hidden ones included, so that fields() later hands
// their values back unchanged.
void KnowledgeWebsiteSheetView::fill() {
    const KnowledgeWebsiteSheetModel::Fields fields = KnowledgeWebsiteSheetModel::fieldsOf(session_->form());
    nameField_->setText(fields.name);
    addressField_->setText(fields.address);
    scopePopUp_->setCurrentIndex(fields.scopeIndex);
    prefixField_->setText(fields.prefix);
    pagesField_->setText(fields.pages);
    depthField_->setText(fields.depth);
    concurrencyField_->setText(fields.concurrency);
    embeddingPopUp_->setCurrentIndex(fields.embeddingIndex);
    removeGoneBox_->setChecked(fields.removeGone);
}

// The reverse of fill: a field added to one belongs in the other too. Numbers are passed on as
// typed; reading them is left to the model.
KnowledgeWebsiteSheetModel::Fields KnowledgeWebsiteSheetView::fields() const {
    KnowledgeWebsiteSheetModel::Fields fields;
    fields.name = nameField_->text();
    fields.address = addressField_->text();
    fields.scopeIndex = scopePopUp_->currentIndex();
    fields.prefix = prefixField_->text();
    fields.pages = pagesField_->text();
    fields.depth = depthField_->text();
    fields.concurrency = concurrencyField_->text();
    fields.embeddingIndex = embeddingPopUp_->currentIndex();
    fields.removeGone = removeGoneBox_->isChecked();
    return fields;
}

void KnowledgeWebsiteSheetView::readFields() {
    // The person acts again: the session's own message comes back.
    if (exits_->note().isShown()) {
        // Clearing the note does not touch the session, so no onChange would follow from it; sync
        // is called here to redraw the message line.
        exits_->note().clear();
        sync();
    }
    session_->replaceForm(KnowledgeWebsiteSheetModel::readFields(*session_, fields()));
}

QWidget* KnowledgeWebsiteSheetView::closeButton() const {
    return closeButton_;
}

void KnowledgeWebsiteSheetView::closeSheet() {
    const auto editing = [this] {
        return session_->phase().is(KnowledgeWebsiteSession::Phase::Case::editing);
    };
    // Only the window manager's close comes here while the sheet is busy (the button is off): it says why.
    if (!editing()) {
        escapeSheet();
        return;
    }
    // The phase is tested a second time, as mayClose, when Discard is chosen, because the session
    // may have left editing while the question stood open. Without a question the sheet closes at
    // once.
    exits_->close(KnowledgeWebsiteSheetModel::closeQuestion(*session_), editing, [this] {
        if (onClose) onClose();
    });
}

// Asks nothing: it closes where the model gives no reason to stay, and otherwise puts the reason
// in the note. sync is handed over because the note reaches the message line only there.
void KnowledgeWebsiteSheetView::escapeSheet() {
    exits_->escape(
        KnowledgeWebsiteSheetModel::whyEscapeStays(*session_), session_->message(), [this] { sync(); },
        [this] {
            if (onClose) onClose();
        });
}

// Applies the whole look each time, so it may be called again at any point after construction. It
// sets no field's contents, so a report arriving from the session does not disturb what is being
// typed.
void KnowledgeWebsiteSheetView::sync() {
    const KnowledgeWebsiteSheetModel::Look look = KnowledgeWebsiteSheetModel::sync(*session_);
    // A button that starts a run holds the focus on the spinner until the run ends: the spinner turns
    // before the controls are disabled, and stops once they are enabled again.
    if (look.spinning && !spinner_->isSpinning()) spinner_->start();
    // A control missing from this list would stay enabled during a run. The pairs hold references
    // into look, which outlives them. Only the enabled state is taken from here, since build has
    // settled which controls are visible, all but Stop.
    const std::pair<QWidget*, const ui::ControlLook&> controls[] = {
        {nameField_, look.name},
        {addressField_, look.address},
        {scopePopUp_, look.scope},
        {prefixField_, look.prefix},
        {pagesField_, look.pages},
        {depthField_, look.depth},
        {concurrencyField_, look.concurrency},
        {embeddingPopUp_, look.embedding},
        {removeGoneBox_, look.removeGone},
        {previewButton_, look.preview},
        {indexButton_, look.index},
        {saveButton_, look.save},
        {stopButton_, look.stop},
        {closeButton_, look.close},
    };
    for (const auto& [control, state] : controls) focus_.setEnabled(control, state.enabled);
    stopButton_->setVisible(look.stop.shown);
    if (!look.spinning && spinner_->isSpinning()) {
        // Stop, pressed, stays off: the focus it left on the spinner goes back to the run's button before
        // the spinner hides (Qt would hand it on to the report).
        focus_.release();
        spinner_->stop();
    }
    if (embeddingNote_->text() != look.embeddingNote) embeddingNote_->setText(look.embeddingNote);
    // An empty note is hidden, so it leaves no gap between the form and the buttons.
    embeddingNote_->setVisible(!look.embeddingNote.isEmpty());
    const ui::StatusText message = exits_->note().over(look.message);
    messageLabel_->setStatus(message);
    // Judged by the text after the note is laid over it, so Escape's reason shows even where the
    // session has no message. A line that appears asks for a new layout, on which
    // KnowledgeSheetWindow grows.
    messageLabel_->setVisible(!message.text.isEmpty());
    // Progress and reports go in apart, so a new progress line replaces only the head, and a long
    // list below keeps its text untouched.
    output_->showReport(look.outputProgress, look.outputReports);
}

}  // namespace quenmar

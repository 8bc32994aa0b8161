/*
 * Builds the controls of the Confluence form once and from then on moves data in two directions:
 * readFields() gathers the controls into a form for the session, and sync() applies the look that
 * the sheet model derives from the session. The session's onChange runs sync(), so what an edit or
 * a press changes comes back to the controls from there. Buttons that start or continue a run read
 * the fields first, so that the session works with what is on screen. Closing goes through the
 * exits object, whose note can stand in the message line in place of the session's message until
 * the person acts again.
 */
#include "app/knowledge/views/KnowledgeConfluenceSheetView.h"

#include "app/knowledge/KnowledgeConfluenceSheetModel.h"
#include "app/knowledge/views/KnowledgeReportView.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/views/FocusReturn.h"
#include "app/ui/views/SpinningIndicator.h"
#include "app/ui/views/TabChain.h"
#include "app/ui/views/TonedLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenmar {

namespace {

// These three widths are unscaled; each use passes them through ui::scaled().
constexpr int kConfluenceSheetWidth = 640;
constexpr int kFieldWidth = 380;
constexpr int kShortFieldWidth = 80;
// The message line is cut to this many lines; the tooltip holds all of it.
constexpr int kConfluenceMessageLines = 4;

// The rows of the form, in order; an update sheet has only the sign-in rows.
enum class Row { name, address, auth, user, secret, ca, scope, spaces, tree, pages };

}  // namespace

// The order of the steps matters: the exits take the message label that build() makes, and sync()
// asks the exits for their note, so neither can move up.
KnowledgeConfluenceSheetView::KnowledgeConfluenceSheetView(
    std::shared_ptr<KnowledgeConfluenceSession> session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), dialogs_(dialogs) {
    setObjectName(QStringLiteral("confluenceSheet"));
    build();
    exits_.emplace(*this, *messageLabel_, dialogs_);
    fill();
    // The session is shared and may outlive this view. The guarded pointer turns null when the
    // view is destroyed, and a late change then does nothing instead of reaching a dead object.
    session_->onChange = [view = QPointer<KnowledgeConfluenceSheetView>(this)] {
        if (view) view->sync();
    };
    // No change has been announced yet, so the first look is applied by hand; until here the
    // controls stand as build() and fill() left them.
    sync();
}

QLineEdit* KnowledgeConfluenceSheetView::lineEdit(const char* name, const QString& placeholder, int width) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QLatin1String(name));
    field->setPlaceholderText(placeholder);
    field->setFixedWidth(ui::scaled(width));
    // Unlike textChanged, textEdited is not emitted by setText(), and fill() depends on that.
    connect(field, &QLineEdit::textEdited, this, &KnowledgeConfluenceSheetView::readFields);
    return field;
}

QPushButton* KnowledgeConfluenceSheetView::button(const char* name, const QString& title,
                                                  const QString& toolTip) {
    auto* button = new QPushButton(ui::literalButtonText(title), this);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(ui::literalToolTip(toolTip));
    // In a QDialog push buttons are auto-default unless told otherwise, and Return typed in a
    // field could then start a run or close the sheet.
    button->setAutoDefault(false);
    return button;
}

// Makes every control for both kinds of sheet and hides what an update does not use. That way
// fill(), readFields() and sync() can reach all of them without asking which kind this is or
// testing for null.
void KnowledgeConfluenceSheetView::build() {
    using Activity = KnowledgeConfluenceSession::Activity;
    const KnowledgeConfluenceSheetModel::Layout layout =
        KnowledgeConfluenceSheetModel::layout(session_->kind());
    setFixedWidth(ui::scaled(kConfluenceSheetWidth));

    intro_ = new ui::NoteLabel(layout.intro, this);
    intro_->setObjectName(QStringLiteral("intro"));
    keptNote_ = new ui::NoteLabel(QString(), this);
    keptNote_->setObjectName(QStringLiteral("keptNote"));
    messageLabel_ = new ui::StatusLine(this);
    messageLabel_->setObjectName(QStringLiteral("messageLabel"));
    messageLabel_->setMaximumLines(kConfluenceMessageLines);
    messageLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    spacesButton_ =
        button("spacesButton", QStringLiteral("List Spaces"),
               QStringLiteral("Sign in and list the spaces this account can see. Nothing is indexed."));
    countButton_ =
        button("countButton", QStringLiteral("Count Pages"),
               QStringLiteral("Ask the wiki how many pages the chosen spaces or tree hold. Nothing is "
                              "downloaded."));
    indexButton_ = button("indexButton", layout.indexTitle, layout.indexToolTip);
    continueButton_ =
        button("continueButton", QStringLiteral("Continue"),
               QStringLiteral("Read the pages a limit or a Stop left. Unchanged pages are not read "
                              "again."));
    stopButton_ =
        button("stopButton", QStringLiteral("Stop"),
               QStringLiteral("Ask the run to stop. It finishes the page in hand and keeps the pages that "
                              "are done."));
    closeButton_ = button("closeButton", QStringLiteral("Close"), {});
    spinner_ = new ui::SpinningIndicator(16, this);
    spinner_->setObjectName(QStringLiteral("spinner"));
    spinner_->setAccessibleName(QStringLiteral("Working"));
    // The member was made before there was a spinner to park the focus on, so it is replaced here.
    // sync() enables and disables controls through it and must not run earlier.
    focus_ = ui::FocusReturn(spinner_);
    connect(spacesButton_, &QPushButton::clicked, this, [this] { press(Activity::spaces); });
    connect(countButton_, &QPushButton::clicked, this, [this] { press(Activity::count); });
    connect(indexButton_, &QPushButton::clicked, this, [this] { press(Activity::index); });
    // Continue has its own call in the session and takes no dialogs, so it does not go through
    // press(). The fields are still read first, for the same reason as there.
    connect(continueButton_, &QPushButton::clicked, this, [this] {
        readFields();
        session_->continueRun();
    });
    // Stop reads no fields. A note about why the sheet stays is dropped first, since it would
    // otherwise cover what the session has to say about stopping.
    connect(stopButton_, &QPushButton::clicked, this, [this] {
        exits_->note().clear();
        session_->stop();
    });
    connect(closeButton_, &QPushButton::clicked, this, &KnowledgeConfluenceSheetView::closeSheet);

    output_ = new KnowledgeReportView(this);
    output_->setObjectName(QStringLiteral("output"));
    output_->setMinimumHeight(ui::scaled(160));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(ui::scaled(8));
    // An update leaves these two out of the row. A visible child without a place in a layout would
    // be drawn over the view's corner, hence the hiding. sync() sets their visibility again from
    // the look, so the model has to report both as not shown for an update.
    if (layout.adding) {
        buttons->addWidget(spacesButton_);
        buttons->addWidget(countButton_);
    } else {
        spacesButton_->hide();
        countButton_->hide();
    }
    // The casts give the braced list one element type; with mixed pointer types the loop would not
    // compile.
    for (QWidget* widget : {static_cast<QWidget*>(indexButton_), static_cast<QWidget*>(continueButton_),
                            static_cast<QWidget*>(stopButton_), static_cast<QWidget*>(spinner_)})
        buttons->addWidget(widget, 0, Qt::AlignVCenter);
    buttons->addStretch();

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(closeButton_);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(ui::scaled(20), ui::scaled(16), ui::scaled(20), ui::scaled(16));
    main->setSpacing(ui::scaled(10));
    main->addWidget(intro_);
    main->addWidget(buildForm());
    main->addWidget(keptNote_);
    main->addLayout(buttons);
    main->addWidget(messageLabel_);
    // The only row with a stretch factor, so height the sheet gains goes to the report and not to
    // the form.
    main->addWidget(output_, 1);
    main->addLayout(closeRow);
    // The controls were made in another order than they stand in: Tab follows the rows on screen.
    ui::TabChain::inReadingOrder(this);
}

// Lays out the form's rows for the session's kind and returns the widget that holds them. The
// fields are made first, whether or not they get a row; adding a control to the layout moves it
// into the form widget.
QWidget* KnowledgeConfluenceSheetView::buildForm() {
    const bool adding = session_->kind().isAdd();
    auto* form = new QWidget(this);
    grid_ = new QFormLayout(form);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid_->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    grid_->setVerticalSpacing(ui::scaled(8));
    grid_->setHorizontalSpacing(ui::scaled(10));

    nameField_ = lineEdit("nameField", QStringLiteral("name, e.g. team-wiki"), kFieldWidth);
    addressField_ = lineEdit("addressField", QStringLiteral("https://wiki.example/confluence"), kFieldWidth);
    userField_ = lineEdit("userField", QStringLiteral("user name"), kFieldWidth);
    secretField_ = lineEdit("secretField", {}, kFieldWidth);
    // One field takes either the token or the password, so both are masked.
    secretField_->setEchoMode(QLineEdit::Password);
    caField_ =
        lineEdit("caField", QStringLiteral("optional: a CA certificate file for this wiki"), kFieldWidth);
    treeField_ =
        lineEdit("treeField", QStringLiteral("a page id, or the address of the root page"), kFieldWidth);
    pagesField_ = lineEdit("pagesField", QStringLiteral("default"), kShortFieldWidth);

    authPopUp_ = new QComboBox(form);
    authPopUp_->setObjectName(QStringLiteral("authPopUp"));
    authPopUp_->addItems({QStringLiteral("Personal access token"), QStringLiteral("User name and password")});
    scopePopUp_ = new QComboBox(form);
    scopePopUp_->setObjectName(QStringLiteral("scopePopUp"));
    scopePopUp_->addItems({QStringLiteral("Spaces"), QStringLiteral("A page tree")});
    // The activated signal comes from the person's choice and not from setCurrentIndex(). It also
    // comes when the same entry is picked again; readFields() can then find an equal form and
    // leave the session alone.
    for (QComboBox* popUp : {authPopUp_, scopePopUp_})
        connect(popUp, &QComboBox::activated, this, &KnowledgeConfluenceSheetView::readFields);

    spacesScroll_ = new QScrollArea(form);
    spacesScroll_->setObjectName(QStringLiteral("spacesScroll"));
    spacesScroll_->setFixedSize(ui::scaled(kFieldWidth), ui::scaled(110));
    // Lets the inner widget take the width of the viewport and grow in height as boxes are added;
    // without it the stack would keep the size it had while empty.
    spacesScroll_->setWidgetResizable(true);
    spacesScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* stack = new QWidget;
    spacesStack_ = new QVBoxLayout(stack);
    spacesStack_->setSpacing(ui::scaled(4));
    spacesStack_->setContentsMargins(ui::scaled(6), ui::scaled(4), ui::scaled(6), ui::scaled(4));
    // This stretch has to stay the last item: showSpaces() inserts each box at one place before
    // the end.
    spacesStack_->addStretch();
    spacesScroll_->setWidget(stack);

    const auto add = [this, form](Row row, const QString& label, QWidget* control) {
        if (!control) return;
        auto* title = new QLabel(label, form);
        title->setTextFormat(Qt::PlainText);
        // The number is the Row value and not the position on screen: the secret's label is
        // "label4" on both kinds of sheet, though it stands in the third row of an update.
        title->setObjectName(QStringLiteral("label%1").arg(static_cast<int>(row)));
        grid_->addRow(title, control);
        // Greyed with its control while a run holds the form (the program's accessibility rules follow
        // the buddy); named for screen readers by its label, also where Qt would not find the buddy.
        title->setBuddy(control);
        control->setAccessibleName(label);
    };
    if (adding) {
        add(Row::name, QStringLiteral("Name"), nameField_);
        add(Row::address, QStringLiteral("Wiki address"), addressField_);
    }
    add(Row::auth, QStringLiteral("Sign-in"), authPopUp_);
    add(Row::user, QStringLiteral("User name"), userField_);
    // "Token" is just the starting caption; sync() replaces it with the one for the chosen
    // sign-in.
    add(Row::secret, QStringLiteral("Token"), secretField_);
    if (adding) {
        add(Row::ca, QStringLiteral("CA file"), caField_);
        add(Row::scope, QStringLiteral("Read"), scopePopUp_);
        add(Row::spaces, QStringLiteral("Spaces"), spacesScroll_);
        add(Row::tree, QStringLiteral("Page tree"), treeField_);
        add(Row::pages, QStringLiteral("Pages (at most)"), pagesField_);
    } else {
        // An update reads the saved settings: these controls are never shown.
        for (QWidget* unused : {static_cast<QWidget*>(nameField_), static_cast<QWidget*>(addressField_),
                                static_cast<QWidget*>(caField_), static_cast<QWidget*>(scopePopUp_),
                                static_cast<QWidget*>(spacesScroll_), static_cast<QWidget*>(treeField_),
                                static_cast<QWidget*>(pagesField_)})
            unused->hide();
    }
    return form;
}

// Copies the session's form into the controls, once, while the view is being made. None of these
// setters sets off readFields(), which would otherwise read a half-filled form back into the
// session. The secret is left out, so its field starts empty whatever the form holds, and the
// ticks of the spaces are set by showSpaces().
void KnowledgeConfluenceSheetView::fill() {
    const KnowledgeConfluenceSheetModel::Fields fields =
        KnowledgeConfluenceSheetModel::fieldsOf(session_->form());
    nameField_->setText(fields.name);
    addressField_->setText(fields.url);
    authPopUp_->setCurrentIndex(fields.authIndex);
    userField_->setText(fields.user);
    caField_->setText(fields.caFile);
    scopePopUp_->setCurrentIndex(fields.scopeIndex);
    treeField_->setText(fields.tree);
    pagesField_->setText(fields.maxPages);
}

// Applies the whole look in one pass. Nothing is carried over from the last call except what the
// widgets themselves show, so it can be run again whenever the session or the note changes, also
// when little or nothing is different.
void KnowledgeConfluenceSheetView::sync() {
    const KnowledgeConfluenceSheetModel::Look look = KnowledgeConfluenceSheetModel::sync(*session_);
    // While the look keeps the shown spaces, the boxes stay as they are even if the session's list
    // has become another one.
    if (!look.keepsShownSpaces) showSpaces();
    // A control disabled under the focus hands it to the spinner until the run ends: the spinner turns
    // before the controls are disabled, and stops once they are enabled again.
    if (look.spinning && !spinner_->isSpinning()) spinner_->start();
    // The pairs hold references into `look`, which lives until the end of this function, so both
    // tables stay valid while they are walked.
    const std::pair<QWidget*, const ui::ControlLook&> fields[] = {
        {nameField_, look.name},   {addressField_, look.address}, {authPopUp_, look.auth},
        {userField_, look.user},   {secretField_, look.secret},   {caField_, look.ca},
        {scopePopUp_, look.scope}, {treeField_, look.tree},       {pagesField_, look.pages},
    };
    for (const auto& [control, state] : fields) focus_.setEnabled(control, state.enabled);
    // Nothing else in this view empties the secret field, so a typed secret stays in it until the
    // look asks for this.
    if (look.clearsSecret && !secretField_->text().isEmpty()) secretField_->clear();
    // Comes after showSpaces(), so that boxes made in this same pass get their state too.
    for (QCheckBox* box : spaceBoxes_) focus_.setEnabled(box, look.spaces.enabled);
    // An update never added these two to the layout, so there is no row of theirs to show or hide.
    if (session_->kind().isAdd()) {
        grid_->setRowVisible(spacesScroll_, look.spaces.shown);
        grid_->setRowVisible(treeField_, look.tree.shown);
    }
    grid_->setRowVisible(userField_, look.user.shown);
    // The caption changes with the look, so the accessible name given in buildForm() has to follow
    // it; otherwise a screen reader would go on saying the first caption.
    if (auto* label = qobject_cast<QLabel*>(grid_->labelForField(secretField_)))
        label->setText(look.secretLabel);
    secretField_->setAccessibleName(look.secretLabel);
    secretField_->setPlaceholderText(look.secretPlaceholder);
    const std::pair<QPushButton*, const ui::ControlLook&> buttons[] = {
        {spacesButton_, look.listSpaces}, {countButton_, look.count},          {indexButton_, look.index},
        {closeButton_, look.close},       {continueButton_, look.continueRun}, {stopButton_, look.stop},
    };
    for (const auto& [button, state] : buttons) {
        button->setVisible(state.shown);
        focus_.setEnabled(button, state.enabled);
    }
    if (!look.spinning && spinner_->isSpinning()) {
        // Stop, pressed, stays off: the focus it left on the spinner goes back before the spinner hides.
        focus_.release();
        spinner_->stop();
    }
    // The label shows the outcome of both sources, the exits' note and the session's message, and
    // is hidden when that has no text, so it takes no room in the sheet.
    const ui::StatusText message = exits_->note().over(look.message);
    messageLabel_->setStatus(message);
    messageLabel_->setVisible(!message.text.isEmpty());
    if (keptNote_->text() != look.keptNote) keptNote_->setText(look.keptNote);
    keptNote_->setVisible(!look.keptNote.isEmpty());
    output_->showReport(look.outputProgress, look.outputReports);
}

// Makes the boxes anew only when the list differs from the one shown, so that boxes, ticks and
// focus survive the sync() calls in between. shownSpaces_ and spaceBoxes_ are replaced together
// and keep the same order; readFields() relies on box and space sharing a position.
void KnowledgeConfluenceSheetView::showSpaces() {
    if (session_->spaces() == shownSpaces_) return;
    shownSpaces_ = session_->spaces();
    // Deleting a widget also takes it out of its layout, so the stretch is again the only item
    // when the new boxes go in.
    qDeleteAll(spaceBoxes_);
    spaceBoxes_.clear();
    const QStringList& chosen = session_->form().chosenSpaces;
    for (const KnowledgeConfluenceSpace& space : shownSpaces_) {
        // The wiki's words: an "&" in them marks no shortcut letter.
        auto* box = new QCheckBox(ui::literalButtonText(KnowledgeConfluenceSheetModel::spaceTitle(space)));
        // Numbered from 0, because the box joins the list only at the end of the loop. It has no
        // parent yet; the insertion into the layout gives it to the stack widget.
        box->setObjectName(QStringLiteral("spaceBox%1").arg(spaceBoxes_.size()));
        // setChecked() does not emit clicked, so restoring the ticks reads nothing back while the
        // list is half built. A chosen key without a space in the list gets no box and therefore
        // no tick.
        box->setChecked(chosen.contains(space.key));
        connect(box, &QCheckBox::clicked, this, &KnowledgeConfluenceSheetView::readFields);
        // Before the stretch that keeps the boxes at the top.
        spacesStack_->insertWidget(spacesStack_->count() - 1, box);
        spaceBoxes_.append(box);
    }
    // New boxes come last in Qt's order; Tab reaches them where they stand.
    ui::TabChain::inReadingOrder(this);
}

// Gathers all controls, lets the model turn them into a form and hands that to the session only if
// it differs from the one there. On an update the hidden fields are read as well and give back
// what fill() put into them.
void KnowledgeConfluenceSheetView::readFields() {
    // The person acts again: the session's own message comes back.
    if (exits_->note().isShown()) {
        exits_->note().clear();
        // Clearing the note leaves the label as it was. This redraws it even when the form turns
        // out unchanged and the session has nothing to announce.
        sync();
    }
    KnowledgeConfluenceSheetModel::Fields fields;
    fields.name = nameField_->text();
    fields.url = addressField_->text();
    fields.authIndex = authPopUp_->currentIndex();
    fields.user = userField_->text();
    fields.secret = secretField_->text();
    fields.caFile = caField_->text();
    fields.scopeIndex = scopePopUp_->currentIndex();
    fields.tree = treeField_->text();
    fields.maxPages = pagesField_->text();
    // One entry per box, in the order of shownSpaces_, which goes to the model along with them.
    // With boxes for A, B and C and only B ticked, the list is false, true, false.
    for (const QCheckBox* box : spaceBoxes_) fields.ticks.append(box->isChecked());
    KnowledgeConfluenceForm form = KnowledgeConfluenceSheetModel::readFields(fields, shownSpaces_);
    if (form != session_->form()) session_->setForm(std::move(form));
}

// The session works from its own form, so the fields are read into it before the run is asked for.
// It puts its consent questions through the dialogs, on this view, which is why both are passed
// along.
void KnowledgeConfluenceSheetView::press(KnowledgeConfluenceSession::Activity activity) {
    readFields();
    session_->press(activity, dialogs_, this);
}

QWidget* KnowledgeConfluenceSheetView::closeButton() const {
    return closeButton_;
}

void KnowledgeConfluenceSheetView::closeSheet() {
    const auto editing = [this] { return session_->phase().isEditing(); };
    // Only the window manager's close comes here during a run (the button is off): it says why.
    if (!editing()) {
        escapeSheet();
        return;
    }
    // The phase test is passed as a callable and not as a value, so that it can be asked again
    // later, for instance once the question has been answered and the session may have moved on.
    // onClose is tested before the call because calling an empty std::function throws.
    exits_->close(KnowledgeConfluenceSheetModel::closeQuestion(*session_), editing, [this] {
        if (onClose) onClose();
    });
}

// Hands over the model's reason for staying, the session's present message, a way to redraw and
// the closing step. The redraw is sync(), since that is where the note is laid over the message.
// closeSheet() comes here too when the session is not editing.
void KnowledgeConfluenceSheetView::escapeSheet() {
    exits_->escape(
        KnowledgeConfluenceSheetModel::whyEscapeStays(*session_), session_->message(), [this] { sync(); },
        [this] {
            if (onClose) onClose();
        });
}

}  // namespace quenmar

/*
 * Shows the settings and commands of the metric index, with the values kept in a model. The
 * constructor builds the controls and wires them to the model it creates; typing, choices and
 * clicks go to the model, which emits changed, and draw() then sets the controls from the model's
 * look. The handlers listen to signals that user input raises and setters do not, so a redraw does
 * not come back as an edit.
 */
#include "app/extensions/views/PrometheusIndexView.h"

#include "app/extensions/views/FormFields.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/SecretKeeping.h"
#include "app/ui/views/SpinningIndicator.h"
#include "app/ui/views/TonedLabel.h"
#include "common/RawValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quenmar {

namespace {

// Unscaled; it goes through ui::scaled() at each use.
constexpr int controlColumnWidth = 320;

// A row's label, naming its control for screen readers and giving it the focus.
QLabel* rowLabel(const QString& text, QWidget* control) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(control);
    control->setAccessibleName(text);
    return label;
}

QPushButton* button(const QString& objectName, const QString& title, const QString& tip = {}) {
    auto* b = new QPushButton(title);
    b->setObjectName(objectName);
    // In a QDialog push buttons are auto-default, so Return in a text field could press one; here
    // Return in the technology field has its own use.
    b->setAutoDefault(false);
    if (!tip.isEmpty()) b->setToolTip(ui::literalToolTip(tip));
    return b;
}

QLineEdit* field(const QString& objectName, const QString& placeholder, const QString& tip = {}) {
    auto* f = new QLineEdit;
    f->setObjectName(objectName);
    f->setPlaceholderText(placeholder);
    if (!tip.isEmpty()) f->setToolTip(ui::literalToolTip(tip));
    return f;
}

// The label column lines up with the connection form's above.
QGridLayout* grid(int rowSpacing, const QFont& font) {
    auto* g = new QGridLayout;
    g->setVerticalSpacing(ui::scaled(rowSpacing));
    g->setHorizontalSpacing(ui::scaled(10));
    g->setColumnMinimumWidth(0, connectionLabelColumnWidth(font));
    // Nothing is put in column 2. It takes the spare width, so labels and controls keep theirs.
    g->setColumnStretch(2, 1);
    return g;
}

// setText() moves the cursor to the end and clears the undo history. When the look holds the text
// just typed, skipping the call leaves the cursor in the middle of a word where it was.
void setTextIfChanged(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
}

void apply(QWidget* control, const ui::ControlLook& state) {
    control->setEnabled(state.enabled);
    control->setVisible(state.shown);
}

}  // namespace

// The model takes the services by move and this view as its parent, so it lives as long as the
// view.
PrometheusIndexView::PrometheusIndexView(PrometheusIndexModel::Services services, QWidget* parent)
    : QWidget(parent), model_(new PrometheusIndexModel(std::move(services), this)) {
    setObjectName(QStringLiteral("prometheusIndex"));

    // The controls are made without a parent; adding them to the layouts under this view's own
    // layout hands them over.
    providerPopup_ = new QComboBox;
    providerPopup_->setObjectName(QStringLiteral("providerPopup"));
    // The raw value is stored with each title: the activated handler reads it back and draw()
    // looks the entry up by it, so titles and order can change without touching either.
    providerPopup_->addItem(QStringLiteral("Off"), rawValue(MetricEmbeddingProvider::off));
    providerPopup_->addItem(QStringLiteral("Built-in model"), rawValue(MetricEmbeddingProvider::builtin));
    providerPopup_->addItem(QStringLiteral("Organization service"),
                            rawValue(MetricEmbeddingProvider::organization));
    providerNote_ = new ui::NoteLabel;
    providerNote_->setObjectName(QStringLiteral("providerNote"));
    // Kept as a member because draw() falls back to it whenever the look has no tip for the field.
    endpointTip_ = QStringLiteral(
        "A loopback address needs no further approval. Anything else is a service off this machine, and "
        "naming "
        "it here is the approval.");
    modelTip_ = QString();
    endpointField_ = field(QStringLiteral("endpointField"),
                           QStringLiteral("http://127.0.0.1:11434/v1/embeddings"), endpointTip_);
    modelField_ = field(QStringLiteral("modelField"), QStringLiteral("nomic-embed-text"));
    keyField_ = field(QStringLiteral("keyField"), {},
                      QStringLiteral("Only for a service that needs one, such as a LiteLLM gateway. ") +
                          ui::SecretKeeping::inKeyring(QStringLiteral("Leave empty for a local service.")));
    keyField_->setEchoMode(QLineEdit::Password);
    usesModelKey_ = new QCheckBox(QStringLiteral("Use the model's API key"));
    usesModelKey_->setObjectName(QStringLiteral("usesModelKey"));
    usesModelKey_->setToolTip(QStringLiteral(
        "Send the API key saved for the model (Settings) instead: one LiteLLM key that is allowed "
        "both the model and the embedding model."));

    turnOnButton_ = button(QStringLiteral("turnOnButton"), QStringLiteral("Turn On"));
    buildButton_ =
        button(QStringLiteral("buildButton"), QStringLiteral("Build Index"),
               QStringLiteral("Reads every metric definition once and embeds the ones that changed. "
                              "Minutes on a large estate; it reports progress as it goes and can be "
                              "run again to resume."));
    stopButton_ = button(QStringLiteral("stopButton"), QStringLiteral("Stop"));
    statusButton_ = button(QStringLiteral("statusButton"), QStringLiteral("Check Status"));
    clearButton_ = button(QStringLiteral("clearButton"), QStringLiteral("Clear Index"),
                          QStringLiteral("Removes the stored index for this endpoint. Nothing on the server "
                                         "changes."));
    technologyField_ = field(
        QStringLiteral("technologyField"), QStringLiteral("mysql"),
        QStringLiteral("Jobs whose names contain these words. Separate alternatives with commas: mysql, "
                       "postgres."));
    technologyField_->setFixedWidth(ui::scaled(180));
    refreshButton_ =
        button(QStringLiteral("refreshButton"), QStringLiteral("Refresh"),
               QStringLiteral("Reads the targets and metric lists of the matching jobs only. Seconds, "
                              "not the whole estate."));
    staleOnly_ = new QCheckBox(QStringLiteral("Only missing or stale"));
    staleOnly_->setObjectName(QStringLiteral("staleOnly"));
    staleOnly_->setToolTip(QStringLiteral("Leave anything refreshed in the last day as it is."));
    progress_ = new ui::SpinningIndicator(16);
    progress_->setObjectName(QStringLiteral("progress"));
    reportLabel_ = new ui::StatusLine;
    reportLabel_->setObjectName(QStringLiteral("reportLabel"));
    reportLabel_->setMaximumLines(5);
    // Fixed width keeps the button and the checkbox at their size hint. setSizePolicy() sets both
    // directions at once, so the vertical policy is read and passed back.
    for (QWidget* resisting : std::initializer_list<QWidget*>{refreshButton_, staleOnly_}) {
        resisting->setSizePolicy(QSizePolicy::Fixed, resisting->sizePolicy().verticalPolicy());
    }

    // Layout: title, help, the settings grid, the command row, the refresh grid, the report line.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(ui::scaled(8));
    auto* title = new QLabel(PrometheusIndexModel::title);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(ui::systemFont(12, QFont::DemiBold));
    stack->addWidget(title);
    auto* help = new ui::NoteLabel(PrometheusIndexModel::help);
    help->setObjectName(QStringLiteral("help"));
    stack->addWidget(help);

    QGridLayout* settings = grid(8, font());
    settings->setColumnMinimumWidth(1, ui::scaled(controlColumnWidth));
    // One grid row for each entry, in order. A null label leaves column 0 empty: the provider note
    // takes row 1 with no label, and the endpoint field lands in row 2 beside its own.
    const struct {
        const char* label;
        QWidget* control;
    } rows[] = {
        {"Semantic index", providerPopup_},     {nullptr, providerNote_},
        {"Embedding endpoint", endpointField_}, {"Embedding model", modelField_},
        {"Embedding key", keyField_},           {nullptr, usesModelKey_},
    };
    int row = 0;
    for (const auto& r : rows) {
        if (r.label) settings->addWidget(rowLabel(QString::fromLatin1(r.label), r.control), row, 0);
        // The same 320 as the column's least width, so a control with a long size hint cannot
        // widen the column.
        r.control->setMaximumWidth(ui::scaled(controlColumnWidth));
        settings->addWidget(r.control, row, 1);
        ++row;
    }
    stack->addLayout(settings);

    auto* commands = new QHBoxLayout;
    commands->setSpacing(ui::scaled(8));
    for (QWidget* w : std::initializer_list<QWidget*>{turnOnButton_, buildButton_, stopButton_, statusButton_,
                                                      clearButton_, progress_})
        commands->addWidget(w, 0, Qt::AlignVCenter);
    // Keeps the row to the left; a command that draw() hides gives up its place and the rest close
    // up.
    commands->addStretch(1);
    stack->addLayout(commands);

    // A second grid from the same helper has the same label column width, which keeps the two
    // blocks of controls in line.
    QGridLayout* refresh = grid(6, font());
    auto* refreshRow = new QHBoxLayout;
    refreshRow->setSpacing(ui::scaled(8));
    refreshRow->addWidget(technologyField_, 0, Qt::AlignVCenter);
    refreshRow->addWidget(refreshButton_, 0, Qt::AlignVCenter);
    refreshRow->addStretch(1);
    refresh->addWidget(rowLabel(QStringLiteral("Refresh technology"), technologyField_), 0, 0);
    refresh->addLayout(refreshRow, 0, 1);
    refresh->addWidget(staleOnly_, 1, 1);
    stack->addLayout(refresh);
    stack->addWidget(reportLabel_);

    // Edits and actions go to the model; it answers with `changed`.
    PrometheusIndexModel* m = model_;
    // activated fires on a person's choice and not on setCurrentIndex(). Item data that does not
    // convert back to a provider counts as Off.
    connect(providerPopup_, &QComboBox::activated, m, [this, m](int index) {
        const auto provider =
            fromRawValue<MetricEmbeddingProvider>(providerPopup_->itemData(index).toString());
        m->chooseProvider(provider.value_or(MetricEmbeddingProvider::off));
    });
    // textEdited is emitted for typing but not for setText(), so draw() can write these fields
    // without sending the text back to the model.
    connect(endpointField_, &QLineEdit::textEdited, m, &PrometheusIndexModel::editEndpoint);
    connect(modelField_, &QLineEdit::textEdited, m, &PrometheusIndexModel::editModel);
    connect(keyField_, &QLineEdit::textEdited, m, &PrometheusIndexModel::editKey);
    connect(technologyField_, &QLineEdit::textEdited, m, &PrometheusIndexModel::editTechnology);
    connect(technologyField_, &QLineEdit::returnPressed, m, &PrometheusIndexModel::refreshTechnology);
    // clicked, not toggled: setChecked() in draw() can emit toggled but does not emit clicked.
    connect(usesModelKey_, &QCheckBox::clicked, m, &PrometheusIndexModel::setUsesModelKey);
    connect(staleOnly_, &QCheckBox::clicked, m, &PrometheusIndexModel::setStaleOnly);
    connect(turnOnButton_, &QPushButton::clicked, m, &PrometheusIndexModel::turnOnBuiltIn);
    connect(buildButton_, &QPushButton::clicked, m, &PrometheusIndexModel::build);
    connect(stopButton_, &QPushButton::clicked, m, &PrometheusIndexModel::stop);
    connect(statusButton_, &QPushButton::clicked, m, &PrometheusIndexModel::checkStatus);
    connect(clearButton_, &QPushButton::clicked, m, &PrometheusIndexModel::clear);
    connect(refreshButton_, &QPushButton::clicked, m, &PrometheusIndexModel::refreshTechnology);
    connect(m, &PrometheusIndexModel::changed, this, &PrometheusIndexView::draw);
    // The first look is drawn by hand, without waiting for a changed signal. By now the controls
    // and connections exist.
    draw();
}

// Brings the view in line with the model's current look, whatever changed. It runs after each
// changed signal, so each setter here must be harmless to repeat and must not start an edit.
void PrometheusIndexView::draw() {
    const PrometheusIndexLook& l = model_->look();
    {
        // Lasts for this inner block: nothing that listens to the pop-up's signals hears the
        // redraw.
        const QSignalBlocker blocker(providerPopup_);
        const int index = providerPopup_->findData(rawValue(l.provider));
        // findData() gives -1 for a provider the pop-up does not list; passing that on would clear
        // the selection.
        if (index >= 0) providerPopup_->setCurrentIndex(index);
    }
    providerPopup_->setToolTip(ui::literalToolTip(l.providerPopup.toolTip));
    providerNote_->setText(l.providerNote);
    setTextIfChanged(endpointField_, l.endpoint);
    setTextIfChanged(modelField_, l.model);
    setTextIfChanged(keyField_, l.key);
    setTextIfChanged(technologyField_, l.technology);
    keyField_->setPlaceholderText(l.keyPlaceholder);
    usesModelKey_->setChecked(l.usesModelKey);
    staleOnly_->setChecked(l.staleOnly);
    // A tip in the look takes the place of the field's own, which returns once the look's is empty
    // again.
    endpointField_->setToolTip(
        ui::literalToolTip(l.endpointField.toolTip.isEmpty() ? endpointTip_ : l.endpointField.toolTip));
    modelField_->setToolTip(
        ui::literalToolTip(l.modelField.toolTip.isEmpty() ? modelTip_ : l.modelField.toolTip));

    // The states are held by reference, so the pairs are good only while the look is. A control
    // whose enabled or shown state comes from the model needs an entry here.
    const std::pair<QWidget*, const ui::ControlLook&> controls[] = {
        {providerPopup_, l.providerPopup},
        {endpointField_, l.endpointField},
        {modelField_, l.modelField},
        {keyField_, l.keyField},
        {usesModelKey_, l.usesModelKeyBox},
        {turnOnButton_, l.turnOn},
        {buildButton_, l.build},
        {stopButton_, l.stop},
        {statusButton_, l.status},
        {clearButton_, l.clear},
        {technologyField_, l.technologyField},
        {refreshButton_, l.refresh},
        {staleOnly_, l.staleOnlyBox},
    };
    for (const auto& [control, state] : controls) apply(control, state);

    if (l.spinning) {
        progress_->start();
    } else {
        progress_->stop();
    }
    reportLabel_->setStatus(l.report);
}

}  // namespace quenmar

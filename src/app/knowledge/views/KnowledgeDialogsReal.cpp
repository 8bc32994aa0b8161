/*
 * Fills the table of callbacks through which the knowledge code asks the person something. The
 * wording comes from KnowledgeQuestions; the code here adds the widgets and turns the button that
 * ended a question into an answer. Plain yes-or-no questions and file panels go through
 * ui::Dialogs, while questions with controls of their own build an AlertBox and hand it to the
 * runner passed in, so the way a box is run can be exchanged. Button 0 is the confirming one
 * throughout, and any other answer means no or no value.
 */
#include "app/knowledge/views/KnowledgeDialogsReal.h"

#include "app/knowledge/KnowledgeQuestions.h"
#include "app/knowledge/views/KnowledgeConfluenceSheet.h"
#include "app/knowledge/views/KnowledgeRebuildSheetView.h"
#include "app/knowledge/views/KnowledgeWebsiteSheet.h"
#include "app/knowledge/views/StoreSheet.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/views/AlertBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace quenmar {
namespace {

namespace Q = KnowledgeQuestions;

// Sizes before scaling; each use passes them through ui::scaled().
constexpr int kNameWidth = 280;
constexpr int kNameHeight = 24;
constexpr int kVersionsWidth = 360;
constexpr int kVersionRowHeight = 22;
constexpr int kVersionSpacing = 4;

// The widget a sheet goes on, for any object of its window.
QWidget* widgetOf(QObject* object) {
    if (auto* widget = qobject_cast<QWidget*>(object)) return widget;
    // A QWindow is not a widget, so the widget is looked up by the native window id. The result is
    // null when no widget has that id, and the sheet then opens without a parent.
    if (auto* window = qobject_cast<QWindow*>(object)) return QWidget::find(window->winId());
    return nullptr;
}

// Asks with `accessory` under the text. When the first button ended it, `read` gives the answer from the
// accessory, which lives as long as the box; otherwise none. `prepare` may wire the accessory to the
// box's buttons.
template <class Answer>
std::optional<Answer> askWith(const RunAlertBox& run, const ui::Alert& alert, QWidget* accessory,
                              const std::function<Answer()>& read,
                              const std::function<void(ui::AlertBox&)>& prepare = {}) {
    ui::AlertBox box(alert);
    box.setAccessory(accessory);
    if (prepare) prepare(box);
    if (run(box) != 0) return std::nullopt;
    // Has to run before this function returns: the accessory it looks into goes with the box.
    return read();
}

// No value means the question was declined. A confirmed text is passed through Q::typedName(),
// which decides what becomes of an empty one. The focus is set in the prepare step, when the field
// already sits in the box.
std::optional<QString> askName(const RunAlertBox& run, const QString& initial, const QString& title,
                               const QString& message) {
    auto* field = new QLineEdit(initial);
    field->setObjectName(QStringLiteral("nameField"));
    field->setFixedSize(ui::scaled(kNameWidth), ui::scaled(kNameHeight));
    return askWith<QString>(
        run, Q::askName(title, message), field, [field] { return Q::typedName(field->text()); },
        [field](ui::AlertBox&) { field->setFocus(); });
}

// The check boxes are made in the order of question.boxes, and the answer is read by position:
// with only the second of three ticked, it holds just question.boxes[1].version. Confirming with
// nothing ticked gives an empty list, which is different from the missing value of a declined
// question.
std::optional<QStringList> chooseVersions(const RunAlertBox& run, const QStringList& existing) {
    const Q::VersionsQuestion question = Q::chooseVersions(existing);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("versionBoxes"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(ui::scaled(kVersionSpacing));
    QList<QCheckBox*> boxes;
    for (const Q::VersionBox& version : question.boxes) {
        auto* box = new QCheckBox(ui::literalButtonText(version.title), column);
        box->setObjectName(QStringLiteral("versionBox%1").arg(boxes.size()));
        stack->addWidget(box, 0, Qt::AlignLeft);
        boxes.append(box);
    }
    // 360 wide, or as wide as the longest title ("… (already here; updated if there is a newer release)").
    column->setFixedHeight(int(boxes.size()) * ui::scaled(kVersionRowHeight));
    // The size hint covers the titles only once all boxes are in the layout, so this stays after
    // the loop.
    column->setMinimumWidth(std::max(ui::scaled(kVersionsWidth), column->sizeHint().width()));
    // Capturing the locals by reference holds because askWith() calls the reader before it
    // returns.
    return askWith<QStringList>(run, question.alert, column, [&question, &boxes] {
        QStringList chosen;
        for (qsizetype i = 0; i < boxes.size(); ++i)
            if (boxes[i]->isChecked()) chosen.append(question.boxes[i].version);
        return chosen;
    });
}

// Does not use askWith(), which reads the accessory only when the first button ended the box and
// would lose the draft of a declined form.
std::optional<KnowledgeStoreForm> centralStore(const RunAlertBox& run, Q::StoreSheetValues& draft) {
    ui::AlertBox box(Q::centralStore());
    auto* sheet = new StoreSheet;
    // The caller's draft fills the form before it is shown, and the same object takes the values
    // back below.
    sheet->setValues(draft);
    box.setAccessory(sheet);
    // The keyboard starts in the form, and Return there adds nothing half typed: Add is pressed as a button.
    box.setReturnAnswersNoButton();
    box.setFirstFocus(sheet->firstField());
    const ui::AlertAnswer answer = run(box);
    // Whichever way it ended, what was typed is kept for the next question.
    draft = sheet->values();
    if (answer != 0) return std::nullopt;
    return sheet->form();
}

// The answer has three states: no value when the question is declined, otherwise whether the box
// was ticked.
std::optional<bool> confirmDocumentUpdate(const RunAlertBox& run, const QString& name,
                                          const KnowledgeDocumentRoots& roots, bool removable) {
    const Q::DocumentUpdateQuestion question = Q::confirmDocumentUpdate(name, roots, removable);
    auto* gone = new QCheckBox(ui::literalButtonText(question.boxTitle));
    gone->setObjectName(QStringLiteral("removeGoneBox"));
    gone->setEnabled(question.boxEnabled);
    gone->setToolTip(ui::literalToolTip(question.boxToolTip));
    // `removable` is tested along with the box, so the answer is false whenever removal was not on
    // offer, whatever state the box is in.
    return askWith<bool>(run, question.alert, gone,
                         [gone, removable] { return removable && gone->isChecked(); });
}

// The reader returns true and nothing else, so the decision lies in whether there is a value at
// all.
bool confirmRebuild(const RunAlertBox& run, const KnowledgeRebuildPlan& plan, const QString& source) {
    const Q::RebuildQuestion question = Q::confirmRebuild(plan, source);
    auto* view = new KnowledgeRebuildSheetView(question.message, question.confirmation, question.width);
    const auto confirmed = askWith<bool>(
        run, question.alert, view, [] { return true; },
        [view](ui::AlertBox& box) {
            // The confirming button starts disabled and follows what the view reports, so it
            // cannot be pressed before the view has said true. The captured pointer is good for as
            // long as the box that owns the button runs.
            QPushButton* rebuild = box.buttonAt(0);
            rebuild->setEnabled(false);
            view->onChange = [rebuild](bool on) { rebuild->setEnabled(on); };
        });
    return confirmed.has_value();
}

}  // namespace

// exec() returns once the box has ended. Its own result is ignored, and the box is asked which
// answer was given. Until then the program's other windows take no input.
ui::AlertAnswer runAlertBoxModally(ui::AlertBox& box) {
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.answer();
}

// The callbacks hold `dialogs` by reference, so it must outlive the returned table and every copy
// of it. `run` is copied into each callback that needs it and may go away after the call.
KnowledgeDialogs realKnowledgeDialogs(ui::Dialogs& dialogs, RunAlertBox run) {
    const auto confirm = [&dialogs](const ui::Alert& alert) { return dialogs.runAlert(alert) == 0; };
    KnowledgeDialogs real;
    real.website = [&dialogs](std::shared_ptr<KnowledgeWebsiteSession> session, QObject* parent,
                              std::function<void()> close) {
        KnowledgeWebsiteSheet::present(session, widgetOf(parent), dialogs, std::move(close));
    };
    real.confluence = [&dialogs](std::shared_ptr<KnowledgeConfluenceSession> session, QObject* parent,
                                 std::function<void()> close) {
        KnowledgeConfluenceSheet::present(session, widgetOf(parent), dialogs, std::move(close));
    };
    real.openFile = [&dialogs](const QString& message,
                               const QStringList& extensions) -> std::optional<QString> {
        // A dismissed panel and an empty list both count as nothing chosen, which also keeps
        // first() from being called on an empty list.
        const std::optional<QStringList> chosen = dialogs.runOpenPanel(Q::openFile(message, extensions));
        if (!chosen || chosen->isEmpty()) return std::nullopt;
        return chosen->first();
    };
    real.chooseDocuments = [&dialogs](const QString& message) -> std::optional<KnowledgeDocumentRoots> {
        const std::optional<QStringList> chosen = dialogs.runOpenPanel(Q::chooseDocuments(message));
        if (!chosen || chosen->isEmpty()) return std::nullopt;
        return Q::chosenRoots(*chosen);
    };
    real.askName = [run](const QString& initial, const QString& title, const QString& message) {
        return askName(run, initial, title, message);
    };
    real.chooseVersions = [run](const QStringList& existing) { return chooseVersions(run, existing); };
    // The draft is passed on by reference, so what centralStore() writes back reaches the caller.
    real.centralStore = [run](Q::StoreSheetValues& draft) { return centralStore(run, draft); };
    real.confirmDocumentUpdate = [run](const QString& name, const KnowledgeDocumentRoots& roots,
                                       bool removable) {
        return confirmDocumentUpdate(run, name, roots, removable);
    };
    real.confirmReplace = [confirm](const KnowledgeExtension::ReplaceOffer& offer) {
        return confirm(Q::confirmReplace(offer));
    };
    real.confirmUnverified = [confirm](const QList<UnverifiedFile>& files) {
        return confirm(Q::confirmUnverified(files));
    };
    real.confirmRebuild = [run](const KnowledgeRebuildPlan& plan, const QString& source) {
        return confirmRebuild(run, plan, source);
    };
    real.confirmFinish = [confirm](const QString& name) { return confirm(Q::confirmFinish(name)); };
    real.confirmRemove = [confirm](const KnowledgeSource& source) {
        return confirm(Q::confirmRemove(source));
    };
    real.confirmPlainHttpSignIn = [confirm](const QString&) { return confirm(Q::plainHttpSignIn()); };
    return real;
}

}  // namespace quenmar

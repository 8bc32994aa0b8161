#pragma once

// One conversation's window as the shell uses it until the Assist window is wired in: the redacting,
// redacted-copy, failed and rewrite-ready states in one plain window, with the texts the Assist window
// shows, a Copy button for the answer and a Cancel button while work runs.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quenmar {

struct AssistWindowStandInState {
    enum class Tone { normal, caution, error };

    QString title;
    QString header;
    QString answer;  // the text offered for copying
    QString status;
    Tone tone = Tone::normal;
    bool busy = false;  // shows the Cancel button
    bool copyEnabled = false;

    bool operator==(const AssistWindowStandInState&) const = default;
};

class AssistWindowStandInView {
public:
    virtual ~AssistWindowStandInView() = default;
    virtual void setState(const AssistWindowStandInState& state) = 0;
    // Brings the window on screen and to the front.
    virtual void present() = 0;

    // Set by the window's owner: the Cancel button.
    std::function<void()> onCancel;
};

class AssistWindowStandIn {
public:
    // Without a view it keeps its state only.
    explicit AssistWindowStandIn(std::unique_ptr<AssistWindowStandInView> view);

    void showRedacting(std::function<void()> onCancel);
    void showSanitized(const QString& text, const QStringList& placeholders);
    void showUnappliedRewrite(const QString& text, const QString& modeName);
    void showError(const QString& message);
    // The Cancel button: runs the handler of the work in progress.
    void cancel();

    const AssistWindowStandInState& state() const { return state_; }
    AssistWindowStandInView* view() const { return view_.get(); }

    // "Replaced 2 values: [HOST-1], [IP-1]. Your document and clipboard are unchanged."
    static QString sanitizedStatus(const QStringList& placeholders);

private:
    void update();

    std::unique_ptr<AssistWindowStandInView> view_;
    AssistWindowStandInState state_;
    std::function<void()> onCancel_;
};

}  // namespace quenmar

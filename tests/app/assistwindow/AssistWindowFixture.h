#pragma once

// A controller over the recording window, with its owner, preferences, dialogs and a manual delay.

#include "AssistWindowSteps.h"
#include "FakeAssistOwner.h"
#include "FakeAssistScreens.h"
#include "support/assistwindow/RecordingAssistWindow.h"

#include "support/FakePasteboard.h"
#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

namespace quenmar::test {

class AssistWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        make();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // A new controller (the old one goes first).
    void make() {
        owner.reset();
        controller.reset();
        auto recording = std::make_unique<RecordingAssistWindow>();
        window = recording.get();
        controller = std::make_unique<AssistWindowController>(
            std::move(recording),
            AssistWindowController::Services{defaults, dialogs, delay.delay(), &pasteboard, &screens});
        owner = std::make_unique<FakeAssistOwner>(*controller);
    }

    AssistWindowController& c() { return *controller; }
    // Lets queued work run (cancel answers, sheets, accent refreshes).
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // A chat with one question asked and running.
    void askInChat(const QString& question = "Why is the queue slow?") {
        c().showChat("llama3", false, false);
        c().submit(question);
    }

    FakePreferences defaults;
    FakeDialogs dialogs;
    ManualDelay delay;
    FakePasteboard pasteboard;
    FakeAssistScreens screens;
    RecordingAssistWindow* window = nullptr;
    std::unique_ptr<AssistWindowController> controller;
    std::unique_ptr<FakeAssistOwner> owner;
};

}  // namespace quenmar::test

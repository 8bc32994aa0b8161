#pragma once

// A fake text field that takes pastes the way a program does.

#include "support/FakeDesktop.h"

#include <memory>

namespace quenmar::test {

// Makes a fake text field take what a Command-V pastes, `delay` seconds after the keys, over its selected
// range, as a program does: its value, selected text and range follow, `shownAfter` seconds later still (a
// busy program). With `atEnd`, the paste goes to the end of the text and the selection stays as it was (a
// program that puts it elsewhere). Stops when destroyed.
class PasteTaker {
public:
    PasteTaker(FakeDesktop& d, FakeElementRef field, double delay = 0.05, double shownAfter = 0,
               bool atEnd = false)
        : d_(d) {
        listener_ = d.keyEvents.addListener(
            [&d, field, delay, shownAfter, atEnd, alive = alive_](const PostedKey& key) {
                if (key.keyCode != platform::keycode::V || key.flags != platform::keyflag::Command) return;
                d.clock.scheduleAfter(delay, [&d, field, shownAfter, atEnd, alive] {
                    if (!*alive) return;
                    std::int32_t owner = 0;
                    field->processIdentifier(owner);
                    const QString pasted = d.pasteboard.stringReadBy(owner).value_or(QString());
                    d.clock.scheduleAfter(shownAfter, [field, pasted, atEnd, alive] {
                        if (!*alive) return;
                        const auto value = field->copyAttributeValue(platform::ax::Value);
                        const auto range = field->copyAttributeValue(platform::ax::SelectedTextRange);
                        const auto* text = std::get_if<QString>(&value.value);
                        const auto* at = std::get_if<platform::AXTextRange>(&range.value);
                        if (!text || !at) return;
                        if (atEnd) {
                            field->set(platform::ax::Value, *text + pasted);
                            return;
                        }
                        field
                            ->set(platform::ax::Value,
                                  text->left(at->location) + pasted + text->mid(at->location + at->length))
                            .set(platform::ax::SelectedText, QString())
                            .set(platform::ax::SelectedTextRange,
                                 platform::AXTextRange{at->location + pasted.size(), 0});
                    });
                });
            });
    }
    ~PasteTaker() {
        *alive_ = false;
        d_.keyEvents.removeListener(listener_);
    }
    PasteTaker(const PasteTaker&) = delete;
    PasteTaker& operator=(const PasteTaker&) = delete;

private:
    FakeDesktop& d_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int listener_ = 0;
};

}  // namespace quenmar::test

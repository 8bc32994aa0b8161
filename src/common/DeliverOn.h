#pragma once

// The one way a result reaches code on the main thread (windows, controllers, models):
//
//     runner.rewrite(request, deliverOn(this, [this](Result<RewrittenText, RewriteRunnerError> result) {
//         ...  // runs on the main thread, only while `this` lives
//     }));
//
// `deliverOn(context, completion)` gives a callable that may be called on any thread, any number of
// times. Each call copies its arguments and queues `completion` with them onto the main thread's event
// loop, also when it is called on the main thread itself, so a handler is never re-entered from inside the
// call that produced its answer. When the call comes up and `context` has been destroyed, it is dropped.
// Calls from one thread arrive in the order they were made. The completion (and what it captured) is
// destroyed on the main thread too, whichever thread lets go of the callable last. Needs a
// QCoreApplication.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace quenmar {

namespace delivery_detail {

// Queues `call` onto the main thread.
void post(std::function<void()> call);
// Runs `destroy` at once on the main thread, else queues it there.
void destroyOnMainThread(std::function<void()> destroy);

template <class Completion>
std::shared_ptr<Completion> shared(Completion completion) {
    return std::shared_ptr<Completion>(new Completion(std::move(completion)), [](Completion* held) {
        destroyOnMainThread([held] { delete held; });
    });
}

}  // namespace delivery_detail

template <class Completion>
auto deliverOn(QObject* context, Completion completion) {
    // The completion runs on the main thread only; it is shared between the queued calls, never copied.
    return [context = QPointer<QObject>(context),
            completion = delivery_detail::shared(std::move(completion))](auto&&... arguments) {
        delivery_detail::post([context, completion,
                               ... arguments = std::decay_t<decltype(arguments)>(
                                   std::forward<decltype(arguments)>(arguments))]() mutable {
            if (context) (*completion)(std::move(arguments)...);
        });
    };
}

}  // namespace quenmar

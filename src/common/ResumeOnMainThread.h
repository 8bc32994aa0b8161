#pragma once

// Awaiting, in a main-thread coroutine, an asynchronous call whose completion comes on any thread:
//
//     using Read = Result<QList<KnowledgeSource>, ExtensionRunError>;
//     auto reading = resumeOnMainThread(
//         [runner](std::function<void(Read)> completion) { KnowledgeExtension::sources(runner, completion);
//         }, Read(failure));
//     const Read read = co_await reading;
//
// The coroutine always resumes, later, on the main thread: with the value of the first call of the
// completion, or with `fallback` when every copy of the completion is destroyed without being called. It
// does not ask whether the coroutine's owner still lives (unlike deliverOn), so a suspended frame never
// waits for ever; the coroutine checks what it holds itself once it has resumed. It is never resumed inside
// the call that started the work, also when the completion is called at once.
//
// Await a named variable, as above: the C++ compiler of Debian 12 destroys some temporaries of an awaited
// expression twice (a lambda turned into the start handler among them).

#include "common/DeliverOn.h"

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quenmar {

template <class T>
class MainThreadResumption {
public:
    using Completion = std::function<void(T)>;
    using Start = std::function<void(Completion)>;

    MainThreadResumption(Start start, T fallback)
        : start_(std::move(start)), fallback_(std::move(fallback)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        auto delivery = std::make_shared<Delivery>(handle, &value_, std::move(fallback_));
        start_([delivery](T value) { delivery->deliver(std::move(value)); });
    }

    T await_resume() { return std::move(*value_); }

private:
    // Shared by the copies of the completion; the last one to go delivers the fallback when nobody called.
    class Delivery {
    public:
        Delivery(std::coroutine_handle<> handle, std::optional<T>* slot, T fallback)
            : handle_(handle), slot_(slot), fallback_(std::move(fallback)) {}
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;
        ~Delivery() { deliver(std::move(fallback_)); }

        void deliver(T value) {
            if (delivered_.exchange(true)) return;
            // The frame is not touched by anyone else until it resumes, after this write.
            *slot_ = std::move(value);
            delivery_detail::post([handle = handle_] { handle.resume(); });
        }

    private:
        std::coroutine_handle<> handle_;
        std::optional<T>* slot_;
        T fallback_;
        std::atomic<bool> delivered_{false};
    };

    Start start_;
    T fallback_;
    std::optional<T> value_;
};

template <class T, class Start>
MainThreadResumption<T> resumeOnMainThread(Start start, T fallback) {
    return MainThreadResumption<T>(std::move(start), std::move(fallback));
}

}  // namespace quenmar

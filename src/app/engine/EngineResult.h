#pragma once

// The outcome of an engine request: a value or an error, handed to the request's completion.

#include <type_traits>
#include <utility>
#include <variant>

namespace quenmar {

// For requests that succeed without a value.
struct Done {
    bool operator==(const Done&) const = default;
};

template <typename T, typename E>
class EngineResult {
    static_assert(!std::is_same_v<T, E>, "value and error types must differ");

public:
    EngineResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    EngineResult(E error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const E& error() const& { return std::get<1>(state_); }
    E&& error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, E> state_;
};

}  // namespace quenmar

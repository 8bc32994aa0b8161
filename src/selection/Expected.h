/*
 * Keeps success and failure in one object, told apart by which variant alternative is held or, for
 * void, by whether an error is present. A function returns a plain value or unexpected(e), both
 * converting implicitly, and the caller tests ok() before reading either side.
 */
#pragma once

// A value or the error that prevented it. The library reports failures through this instead of exceptions.

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace quenmar {

template <typename E>
struct Unexpected {
    E error;
};

// Decaying the type makes the result own its error, even when given an lvalue.
template <typename E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
    return {std::forward<E>(error)};
}

template <typename T, typename E>
class Expected {
public:
    // Choosing the alternative by index keeps this unambiguous when T and E are the same type.
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <typename F>
    Expected(Unexpected<F> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Without a value, std::get throws std::bad_variant_access.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const { return std::get<1>(state_); }

private:
    std::variant<T, E> state_;
};

// The form for operations that produce nothing but may fail.
template <typename E>
class Expected<void, E> {
public:
    Expected() = default;
    template <typename F>
    Expected(Unexpected<F> failure) : error_(std::move(failure.error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only valid after a failure: dereferencing an empty optional is undefined, where the general
    // form throws.
    const E& error() const { return *error_; }

private:
    std::optional<E> error_;
};

}  // namespace quenmar

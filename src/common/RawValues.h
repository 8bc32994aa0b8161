#pragma once

// Enumerations whose cases have text raw values (stored settings, engine arguments, log keys). Each such
// enumeration gets one table, found by argument-dependent lookup next to the enumeration:
//
//     enum class AnswerDetail { brief, normal, detailed };
//     constexpr RawValueTable<AnswerDetail, 3> rawValueTable(AnswerDetail) {
//         return {{{AnswerDetail::brief, "brief"}, {AnswerDetail::normal, "normal"},
//                  {AnswerDetail::detailed, "detailed"}}};
//     }
//
// The table lists every case once, in declaration order, with distinct texts. The build checks this where
// the table is used, so a case added to the enumeration but not to its table cannot be left unparsed.
// Enumerations must be scoped, with the default values 0, 1, 2, ...

#include <QLatin1String>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quenmar {

template <class E>
struct RawValue {
    E value;
    std::string_view text;  // ASCII
};

template <class E, std::size_t N>
using RawValueTable = std::array<RawValue<E>, N>;

template <class E>
concept HasRawValues = std::is_enum_v<E> && !std::is_convertible_v<E, int> && requires(E e) {
    rawValueTable(e);
};

namespace raw_values_detail {

template <class E>
inline constexpr auto table = rawValueTable(E{});

// Whether V names a case: the compiler spells a case by its name and any other value as a cast.
template <class E, E V>
constexpr bool isCase() {
    const std::string_view signature = __PRETTY_FUNCTION__;
    const std::size_t at = signature.rfind("V = ");
    return at != std::string_view::npos && signature[at + 4] != '(';
}

template <class E, std::size_t... I>
constexpr std::size_t countCases(std::index_sequence<I...>) {
    std::size_t count = 0;
    bool ended = false;
    ((ended = ended || !isCase<E, static_cast<E>(I)>(), count += ended ? 0 : 1), ...);
    return count;
}

// Enumerations with raw values are small; 128 cases leave room.
template <class E>
constexpr std::size_t caseCount() {
    return countCases<E>(std::make_index_sequence<128>());
}

}  // namespace raw_values_detail

// Every case once, in declaration order.
template <HasRawValues E>
constexpr bool rawValueTableCoversEveryCase() {
    const auto& entries = raw_values_detail::table<E>;
    if (entries.size() != raw_values_detail::caseCount<E>()) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (static_cast<std::size_t>(entries[i].value) != i) return false;
    }
    return true;
}

template <HasRawValues E>
constexpr bool rawValueTextsAreDistinct() {
    const auto& entries = raw_values_detail::table<E>;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].text.empty()) return false;
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            if (entries[i].text == entries[j].text) return false;
        }
    }
    return true;
}

namespace raw_values_detail {

template <HasRawValues E>
constexpr const auto& checkedTable() {
    static_assert(rawValueTableCoversEveryCase<E>(),
                  "the raw value table must list every case of the enumeration once, in declaration order");
    static_assert(rawValueTextsAreDistinct<E>(), "raw values must be distinct and not empty");
    return table<E>;
}

}  // namespace raw_values_detail

// Every case, in declaration order.
template <HasRawValues E>
constexpr auto allCases() {
    constexpr const auto& entries = raw_values_detail::checkedTable<E>();
    std::array<E, entries.size()> cases{};
    for (std::size_t i = 0; i < entries.size(); ++i) cases[i] = entries[i].value;
    return cases;
}

// The empty text for a value that is no case.
template <HasRawValues E>
QString rawValue(E value) {
    const auto& entries = raw_values_detail::checkedTable<E>();
    const auto index = static_cast<std::size_t>(value);
    if (index >= entries.size()) return {};
    return QString::fromLatin1(entries[index].text.data(), qsizetype(entries[index].text.size()));
}

// Exact and case-sensitive.
template <HasRawValues E>
std::optional<E> fromRawValue(const QString& text) {
    for (const RawValue<E>& entry : raw_values_detail::checkedTable<E>()) {
        if (text == QLatin1String(entry.text.data(), qsizetype(entry.text.size()))) return entry.value;
    }
    return std::nullopt;
}

}  // namespace quenmar

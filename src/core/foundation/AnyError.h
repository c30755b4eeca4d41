#pragma once

#include <QString>

#include <type_traits>
#include <utility>
#include <variant>

namespace brivane {

// One of several error types that may pass through an operation unchanged. Each
// alternative has `QString description() const`; the union keeps the original value, so
// a caller can still recognise a cancellation or a rate limit by its type.
//
//   using HttpError = AnyError<Cancelled, NetworkError>;
//   if (error.is<Cancelled>()) ...
//
// It converts implicitly from each alternative and from a narrower AnyError whose
// alternatives are all among its own, so `co_return std::unexpected(httpError)` works in
// a function whose error type is wider.
template <class... Es>
class AnyError
{
public:
    using Variant = std::variant<Es...>;

    // Whether E is one of the alternatives.
    template <class E>
    static constexpr bool holds = (std::is_same_v<std::remove_cvref_t<E>, Es> || ...);

    template <class E>
        requires holds<E>
    AnyError(E &&error) // NOLINT(google-explicit-constructor): implicit by design
        : m_error(std::forward<E>(error))
    {
    }

    template <class... Fs>
        requires(sizeof...(Fs) > 0 && (!std::is_same_v<AnyError<Fs...>, AnyError<Es...>>)
                 && (holds<Fs> && ...))
    AnyError(const AnyError<Fs...> &narrower) // NOLINT(google-explicit-constructor)
        : m_error(std::visit([](const auto &error) -> Variant { return error; }, narrower.variant()))
    {
    }

    [[nodiscard]] QString description() const
    {
        return std::visit([](const auto &error) { return error.description(); }, m_error);
    }

    template <class E>
    [[nodiscard]] bool is() const
    {
        return std::holds_alternative<E>(m_error);
    }

    template <class E>
    [[nodiscard]] const E *as() const
    {
        return std::get_if<E>(&m_error);
    }

    [[nodiscard]] const Variant &variant() const { return m_error; }

    bool operator==(const AnyError &) const = default;

private:
    Variant m_error;
};

} // namespace brivane

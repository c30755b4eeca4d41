#pragma once

#include <QString>

namespace brivane {

// The failures of the backend client and the other cloud clients, with the texts the user sees.
struct CloudError {
    enum class Kind { rejected, sessionExpired, conflict, tooLarge };

    Kind kind = Kind::rejected;
    int status = 0; // the HTTP status of `rejected`; 0 when the reply was not an HTTP reply

    [[nodiscard]] static CloudError rejected(int status) { return {Kind::rejected, status}; }
    [[nodiscard]] static CloudError sessionExpired() { return {Kind::sessionExpired, 0}; }
    [[nodiscard]] static CloudError conflict() { return {Kind::conflict, 0}; }
    [[nodiscard]] static CloudError tooLarge() { return {Kind::tooLarge, 0}; }

    // The error of a failing HTTP status: 401 and 409 have cases of their own.
    [[nodiscard]] static CloudError fromStatus(int status);

    [[nodiscard]] QString description() const;
    bool operator==(const CloudError &) const = default;
};

} // namespace brivane

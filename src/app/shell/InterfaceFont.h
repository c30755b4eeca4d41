#pragma once

namespace brivane {

// Makes Inter the application's typeface when it is installed: it has the medium and
// semibold faces the windows ask for, which the usual desktop sans fonts lack (there a
// medium text draws as regular). Otherwise the system font stays.
void useInterfaceFont();

} // namespace brivane

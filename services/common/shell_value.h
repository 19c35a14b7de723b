// Values that the start-up scripts read by sourcing a file ("KEY=value" lines run by the shell).
#pragma once

#include <string_view>

namespace zuvo::services {

// True when text can stand unquoted after "KEY=" in a file a shell sources: it holds no control byte, no
// blank and none of the characters a shell gives a meaning there ($ ` " ' \ ; & | < > ( ) { } [ ] * ? ~ !).
// '#' is allowed; a caller whose file reads it as a comment escapes it.
bool IsShellSafeValue(std::string_view text);

} // namespace zuvo::services

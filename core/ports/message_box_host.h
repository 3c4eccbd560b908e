#pragma once

#include <string_view>

namespace pendrel {

// What a message box shows besides its text and OK button.
enum class MessageKind {
    kPlain,        // no icon
    kInformation,  // the information icon
    kExclamation,  // the exclamation icon
};

// Shows a modal message under the program's title and returns when it is closed.
class MessageBoxHost {
public:
    virtual ~MessageBoxHost() = default;
    virtual void MsgBox(std::string_view text, MessageKind kind) = 0;
};

}  // namespace pendrel

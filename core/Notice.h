// What a behaviour class tells the user, without words: the face shows message id in its
// own language and form (a box in the window, a line on srdo-cli's stderr).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Texts.h"

namespace srdo {

enum class MsgResult { Ok, Retry, Cancel };

struct Notice {
    Msg id;
    std::string arg;                  // the %1 of the message, if it has one
    std::vector<std::string> detail;  // lines under the message that tell more
};

// How a face answers a notice that asks (Retry/Cancel); a face without a user says Ok.
using NoticeAnswer = std::function<MsgResult(const Notice&)>;

}  // namespace srdo

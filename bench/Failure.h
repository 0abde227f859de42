#pragma once

#include <QString>

namespace bench {

class BoxCatcher;

// Ends the benchmark with a reason, and the boxes the window showed if any.
[[noreturn]] void fail(const QString& why, const BoxCatcher* boxes = nullptr);

} // namespace bench

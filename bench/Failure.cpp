/*
 * Writes the reason to standard error and leaves through std::exit, which destroys static objects
 * but not the callers' locals, such as a temporary directory.
 */
#include "Failure.h"

#include "BoxCatcher.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

void fail(const QString& why, const BoxCatcher* boxes) {
    std::fprintf(stderr, "read-benchmark: %s\n", why.toUtf8().constData());
    if (boxes) {
        for (const BoxCatcher::Seen& box : boxes->boxes())
            std::fprintf(stderr, "  box seen: %s: %s\n", box.title.toUtf8().constData(),
                         box.text.toUtf8().constData());
    }
    std::exit(1);
}

} // namespace bench

#include "PortBoxSelection.h"

namespace ports {

PortBoxSelection choosePortBoxSelection(const QStringList& displayTexts) {
    if (displayTexts.isEmpty()) {
        return {};
    }
    for (int i = 0; i < displayTexts.size(); ++i) {
        if (displayTexts.at(i).contains(u"Arduino", Qt::CaseSensitive)) {
            return {i, true};
        }
    }
    return {static_cast<int>(displayTexts.size()) - 1, false};
}

} // namespace ports

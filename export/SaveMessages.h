#pragma once

#include <QString>

namespace image {

// Where the save buttons' notices go. Both are modal and captioned with the application's
// title; timer ticks and received blocks go on being handled while they are shown.
class SaveMessages {
public:
    virtual ~SaveMessages() = default;
    // A notice without an icon: "Cancelled", "Writing data error...".
    virtual void informationMessage(const QString& text) = 0;
    // A failed save, with the error icon. The text is final: the closing "." is already there.
    virtual void errorDisplay(const QString& text) = 0;
};

} // namespace image

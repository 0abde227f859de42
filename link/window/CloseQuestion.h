#pragma once

class QWidget;

// Asks whether to close the window although a completed read has not been
// saved in any format. No is the default, so a hasty Enter keeps the image.
bool closeDespiteUnsavedRead(QWidget* parent);

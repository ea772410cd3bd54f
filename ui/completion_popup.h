// The completion list of a file dialog's name field goes with the dialog.
#pragma once

class QFileDialog;

namespace ui {

// Hides the completion lists of `dialog` whenever it is done. Enter pressed
// while the list shows accepts the dialog but leaves the list open over the
// window beneath, as the application's active popup: it then takes the
// next click, and no tooltip shows again while it is open.
void HideCompletionWhenDone(QFileDialog* dialog);

}  // namespace ui

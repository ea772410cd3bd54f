/*
 * Closes a file dialog's completion popups when the dialog finishes, whatever its result.
 */
#include "completion_popup.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

namespace ui {

void HideCompletionWhenDone(QFileDialog* dialog) {
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
    for (const QCompleter* completer : dialog->findChildren<QCompleter*>()) {
      if (completer->popup() != nullptr) completer->popup()->hide();
    }
  });
}

}  // namespace ui

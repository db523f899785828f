/*
 * Builds and shows the program's error dialog. MessageWithFullStop makes sure a message ends in a
 * full stop. RunErrorDialog shows a message modally with a quit button and an OK button, blocks
 * until the user answers, and maps the answer to a TErrorChoice.
 */
#include "platform/ui/error_dialog.h"

#include "platform/ui/toolkit_text.h"

#include <gtk/gtk.h>

std::string MessageWithFullStop(std::string_view message) {
  std::string text(message);
  // Empty text becomes "." and "Disk full" becomes "Disk full.", while "Disk full." is returned
  // unchanged.
  if (text.empty() || text.back() != '.') text += '.';
  return text;
}

TErrorChoice RunErrorDialog(const std::string& message) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE,
                                             "%s", ToolkitText(message).c_str());
  const char* program = g_get_prgname();
  gtk_window_set_title(GTK_WINDOW(dialog), program != nullptr ? program : "Error");
  gtk_dialog_add_button(GTK_DIALOG(dialog), kQuitButtonLabel, GTK_RESPONSE_CLOSE);
  gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_OK, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Closing the window gives GTK_RESPONSE_DELETE_EVENT, which is not GTK_RESPONSE_CLOSE, so it
  // counts as Continue.
  return response == GTK_RESPONSE_CLOSE ? TErrorChoice::Quit : TErrorChoice::Continue;
}

/*
 * Keeps the pane's lines in FLines and mirrors them into a text view inside a scrolled window. The
 * widget is filled from all the joined lines when it is created. After that, the callback set in
 * the constructor routes each change to LinesChanged. It appends an added line at the buffer's end
 * and rebuilds the buffer for any other change.
 */
#include "platform/ui/memo.h"

#include "platform/ui/property_reader.h"
#include "platform/ui/toolkit_text.h"

#include <gtk/gtk.h>

namespace {

// Puts a line feed between lines and none after the last, so "a","b" gives "a\nb" and no lines
// give "".
std::string JoinedLines(const TStrings& lines) {
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace

TMemo::TMemo(TComponent* owner) : TControl(owner) {
  FLines.SetOnChange([this](TStrings::TChange change, int index) { LinesChanged(change, index); });
}

GtkWidget* TMemo::CreateWidget() {
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  FTextView = gtk_text_view_new();
  gtk_container_add(GTK_CONTAINER(scrolled), FTextView);
  gtk_widget_show(FTextView);
  std::string text = ToolkitText(JoinedLines(FLines));
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(FTextView)), text.c_str(),
                           static_cast<gint>(text.size()));
  return scrolled;
}

void TMemo::LinesChanged(TStrings::TChange change, int index) {
  // Without a widget there is no buffer yet; CreateWidget later fills it from every line.
  if (ExistingWidget() == nullptr) return;
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(FTextView));
  if (change == TStrings::TChange::Added) {
    // The first line (index 0) gets no separator.
    std::string text = index > 0 ? "\n" : "";
    text += ToolkitText(FLines[index]);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_insert(buffer, &end, text.c_str(), static_cast<gint>(text.size()));
    return;
  }
  std::string text = ToolkitText(JoinedLines(FLines));
  gtk_text_buffer_set_text(buffer, text.c_str(), static_cast<gint>(text.size()));
}

std::string TMemo::WidgetText() {
  // Called for its effect, so that the text view exists before its buffer is read.
  Widget();
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(FTextView));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result(text);
  g_free(text);
  return result;
}

bool TMemo::ReadProperty(const TPropertyReader& reader) {
  if (reader.Is("Lines.Strings")) {
    FLines.Assign(reader.Strings());
    return true;
  }
  return TControl::ReadProperty(reader);
}

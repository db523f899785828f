#pragma once

#include "platform/runtime/comic_date.h"
#include "platform/runtime/streams.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/form.h"
#include "platform/ui/graphics.h"
#include "platform/ui/image.h"
#include "platform/ui/memo.h"
#include "platform/ui/published.h"

#include <cstdint>
#include <memory>
#include <string>

class TGoComics;

// The viewer's one window: the comic list, the "show", date, zoom and "download"
// buttons, the image area and the hidden log pane. It is created from its stored form
// description "TFORM1" by Application.CreateForm, which fills the control fields
// below by name and binds the handlers. Every handler runs on the GUI thread.
//
// The methods are split by concern over several files: form1_create.cpp (creation,
// show, activation, close), form1_navigation.cpp (the list and the date buttons),
// form1_strip.cpp (the strip of a date), form1_image.cpp (decoding and converting a
// strip), form1_view.cpp (fit, zoom, pan, resize), form1_layout.cpp (placing the
// controls) and form1_save.cpp ("download").
class TForm1 : public TForm {
public:
  // Made by Application.CreateForm, which owns it; `owner` frees it.
  explicit TForm1(TComponent* owner);
  ~TForm1() override;

  // The class's name, its control fields and its methods reachable by name.
  static const TFormClassInfo& ClassInfo();

  // The controls, filled from the form description, in declaration order.
  TButton* zoomIn = nullptr;
  TButton* lastButton = nullptr;
  TButton* firstButton = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TButton* PrevButton = nullptr;
  TButton* NextButton = nullptr;
  TButton* ShowComicButton = nullptr;
  TButton* SaveComicButton = nullptr;
  TMemo* Memo1 = nullptr;
  TImage* Image1 = nullptr;
  TButton* zoomOut = nullptr;

  // Creation, show, activation and close.
  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& closeAction);
  void FormActivate(TObject* sender);
  void FormResize(TObject* sender);

  // The comic list, "show" and the date buttons.
  void ShowComicButtonClick(TObject* sender);
  void FetchLatestComic(const std::string& slug);
  void firstButtonClick(TObject* sender);
  void PrevButtonClick(TObject* sender);
  void NextButtonClick(TObject* sender);
  void lastButtonClick(TObject* sender);
  void ComboBox1Change(TObject* sender);
  void UpdateNavigationButtons();

  // The strip of one date.
  void ShowComicForDate(const std::string& slug, TDateTime date);
  void CopyNavigationLinks();

  // Decoding and converting a strip.
  // Decodes `stream` (from position 0; the stream stays the caller's) with the reader
  // that `contentType` names ("jpeg", "png", "gif", tested in that order), converts it
  // row by row into a 24-bit bitmap while the progress picture crawls and pending
  // events run once per row, stores it (StoreOriginalBitmap) and shows it fitted.
  // Raises Exception "Unsupported image format: <type>" before decoding, the reader's
  // error, "Insect image not found." or any later failure, leaving the stored bitmap
  // and the picture as they were; raises EAbort, storing nothing, when the window was
  // closed during the conversion. Everything it made is released on every exit.
  void DisplayComicImage(TStream& stream, const std::string& contentType);
  // Moves the size, pixel format and pixels of `bitmap` (the object stays the
  // caller's) into FOriginalBitmap, created when none; a stored bitmap stays the same
  // object and takes the new content. `bitmap` is left 0 x 0, holding the memory of
  // the strip it replaced. Copies nothing and allocates only the first bitmap.
  void StoreOriginalBitmap(TBitmap&& bitmap);
  // Whether a strip conversion is running, with its per-row event processing.
  bool ConversionRunning() const { return FConversionDepth > 0; }

  // Fit, zoom and pan.
  // Zoom 1.0, pan 0, 0, a new layout and the fit of the stored bitmap; no decode.
  void ResetAndReloadComic();
  // The fit rule applied to the stored bitmap; nothing without one.
  void FitImageToView();
  // Draws the stored bitmap at FZoom and the pan on a black area-sized picture, then
  // clamps the pan for the next redraw. Without a stored bitmap it decodes the
  // downloaded image again (DisplayComicImage, whose failures pass on), except while
  // a conversion runs, when it does nothing; without downloaded bytes, nothing.
  void RedrawZoomedImage();
  // The wheel's zoom step about the pointer, a redraw, then `handled` set.
  void Image1MouseWheel(TObject* sender, TShiftState shift, int32_t wheelDelta, TPoint mousePos, bool& handled);
  // A zoom step by `factor` about the area's centre, then a redraw.
  void ZoomImage(double factor);
  void zoomInClick(TObject* sender);
  void zoomOutClick(TObject* sender);
  void Image1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void Image1MouseMove(TObject* sender, TShiftState shift, int32_t x, int32_t y);
  void Image1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);

  // Places the controls from the client size and writes the layout trace.
  void UpdateLayout();

  // "download".
  void SaveComicButtonClick(TObject* sender);
  std::string ContentTypeToExtension(const std::string& contentType) const;
  std::string GetSaveFolder() const;

private:
  // Tests read and set the window's state through this class of their own.
  friend class TForm1TestAccess;

  // The fit rule: Image1's picture becomes `bitmap` scaled by the smaller of the two
  // area-to-bitmap ratios (rounded, half to even) and Image1 moves to 0, 0. A bitmap
  // with no rows or columns gives an empty picture. `bitmap` stays the caller's.
  void ShowFitted(const TBitmap& bitmap);
  // The common steps of "<<<", "<--" and "-->" once their tests passed: `date` becomes
  // the current date, its strip is shown, the links are copied and the buttons follow.
  void ShowDateOfButton(TDateTime date);

  int32_t FLastClientWidth = 0;                  // client width at the previous resize, 0 = none yet
  bool FActivated = false;                       // the window-property step of FormActivate has run
  bool FComicShown = false;                      // a "show" that created a client has completed
  std::unique_ptr<TMemoryStream> FImageStream;   // the bytes of the last downloaded image
  std::string FImageFileName;                    // the last path element of the image's address
  std::string FContentType;                      // the content type that came with the image
  TDateTime FCurrentDate = 0.0;                  // the comic date being shown
  std::string FSlug;                             // the comic identifier of the current client
  std::unique_ptr<TGoComics> FGoComics;          // the comic site client for FSlug
  std::string FPrevUrl;                          // the window's copies of the client's links
  std::string FNextUrl;
  std::string FFirstUrl;
  std::string FLastUrl;
  std::unique_ptr<TBitmap> FOriginalBitmap;      // the converted full-size strip
  TBitmap FSpareBitmap;                          // 0 x 0: memory of the last replaced strip, for the next conversion
  double FZoom = 0.0;                            // zoom relative to the full-size bitmap
  int32_t FPanX = 0;                             // the zoomed strip's top-left in image-area pixels
  int32_t FPanY = 0;
  int32_t FLastMouseX = 0;                       // last mouse position over the image area
  int32_t FLastMouseY = 0;
  bool FDragging = false;                        // a mouse button is held over the image area
  double FImageAreaRatio = 0.0;                  // share of the client height given to the image area
  int FConversionDepth = 0;                      // conversions running, nested in each other's event processing
};

// The main window, assigned by Application.CreateForm before FormCreate runs.
extern TForm1* Form1;

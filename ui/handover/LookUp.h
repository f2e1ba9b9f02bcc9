#pragma once
// A look-up from outside the window: the text it takes (from the command
// line, the primary selection or the clipboard) and how the window shows it.

#include "handover/HandOver.h"
#include "handover/LookUpText.h"

#include <QClipboard>
#include <QString>

namespace glossik::ui {

class TFZel;

// The message for --selection (the primary selection, else the clipboard)
// or --clipboard; needs the application object. inText: the terms of the
// text are asked for (InTextMessage), the text taken whole (InTextText).
HandOverMessage ClipboardMessage(bool selection, bool inText = false);

// The status text for a look-up that found no text.
QString EmptyNotice(HandOverMessage::Kind kind);

// Shows the message in the window: the text goes into the search box and is
// searched as if typed and Enter pressed, or the window says there was no
// text; for an in-text message, in the terms-in-a-text mode, turned on. Either way it comes to the
// front, restored if minimised. While a dialog or menu of the window is open, the look-up waits
// until it closes.
void PresentLookUp(TFZel& form, const HandOverMessage& message);

} // namespace glossik::ui

// The program's pictures, built in so that no installed file is needed:
// icon 128 (the application, 32 and 16 pixels) and icon 130 (shown in the
// main dialog).
#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

wxIconBundle AppIconBundle();
wxBitmap AppIconBitmap();
wxBitmap DialogIconBitmap();

/*
 * Turns the built-in XPM images into wx objects; each call builds a new bundle or bitmap, and the
 * bundle holds both icon 128 images.
 */
#include "ui/app_icons.h"

#include <wx/icon.h>

#include "ui/resources/icon128.xpm"
#include "ui/resources/icon128_16.xpm"
#include "ui/resources/icon130.xpm"

wxIconBundle AppIconBundle() {
    wxIconBundle bundle;
    bundle.AddIcon(wxIcon(icon128));
    bundle.AddIcon(wxIcon(icon128_16));
    return bundle;
}

wxBitmap AppIconBitmap() {
    return wxBitmap(icon128);
}

wxBitmap DialogIconBitmap() {
    return wxBitmap(icon130);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The program in the user's language: German and Russian translations of
// its own texts and of Qt's dialogs, chosen from the locale; English, the
// source text, for any other.
#pragma once

class TForm1;

namespace brisklet {

// The context of the texts that belong to no form.
constexpr char kTextContext[] = "Brisklet";

// After the application object, before the forms are made.
void InstallTranslations();

// The texts of the main window's dialogs and menu, once the window is made.
void TranslateMainWindow(TForm1& form);

}  // namespace brisklet

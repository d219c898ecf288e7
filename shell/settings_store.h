// SPDX-License-Identifier: GPL-3.0-or-later
// The choices the program remembers from one run to the next, in its
// settings file (~/.config/brisklet/brisklet.conf, beside the screen cast's
// restore token): the folder of the last movie and the movie properties.
// The bars always start where they stand at every start.
#pragma once

class TForm1;
class TPropForm;

namespace brisklet {

// After the forms are made: the save dialog opens in the last movie's
// folder and the properties dialog shows the last movie's choices; from now
// on each accepted dialog is remembered. A settings file that cannot be read
// or written, or holds what these dialogs cannot show, leaves the defaults
// and says nothing: remembering is a convenience, never a reason to stop.
void RememberChoices(TForm1& form, TPropForm& properties);

}  // namespace brisklet

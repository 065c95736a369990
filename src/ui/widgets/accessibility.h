// Keyboard and screen-reader support for every window, in one place.
//
// Windows do nothing for it: installWindowAccessibility() watches the whole program, and each
// window, when it is shown, and each control shown later, passes through makeAccessible():
//  - a caption label ("Ch. &Name:") is made the buddy of the field beside or below it in the
//    layout, so its Alt key focuses the field and a screen reader reads it as the field's name;
//  - every interactive control gets an accessible name (its caption label, its text, or for a
//    symbol button its tooltip) and a description (its tooltip, or what it takes and where it is);
//  - grids and text boxes let Tab move on (arrow keys move between cells, Ctrl+Tab works too);
//  - F1 opens the help page of the window it is pressed in (help.h).
// A name written by hand (setAccessibleName) always wins; what cannot be derived is written in the
// table in accessibility.cpp, keyed by window and control objectName.
#pragma once

#include <QString>

class QApplication;
class QWidget;

namespace qv::ui {

// Installs the program-wide watcher, once per application.
void installWindowAccessibility(QApplication& app);
// What the watcher does with a window (or any part of one) and everything in it.
void makeAccessible(QWidget* root);

// A control the user works with (as opposed to a label, a frame or a part of another control).
bool isInteractive(const QWidget* w);
// What a screen reader announces for a control: its accessible name and description.
QString accessibleNameOf(QWidget* w);
QString accessibleDescriptionOf(QWidget* w);

} // namespace qv::ui

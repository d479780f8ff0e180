#pragma once
// What the window tests need of the back end they run on, the same for the FLTK window on an X
// screen and the Win32 window under Wine: waiting on the window, its pixels, the pointer and the
// keyboard. Each back end's test folder implements it; the tests themselves are shared.
#include "program_window.h"
#include "screen.h"

#include <filesystem>
#include <functional>
#include <string>

namespace ksb::test {

// "fltk" or "win32", for the files the tests leave behind.
extern const char* const kBackEnd;

// Runs the GUI thread's events until done() holds or the bound passes; returns done().
bool pumpUntil(const std::function<bool()>& done, double boundSeconds);
// Runs the events until everything invalidated is drawn and on the screen; false past the bound.
bool settle(ui::ProgramWindowPort& port, double boundSeconds);
// The window's client area as it is drawn.
Screen captureClient(ui::ProgramWindowPort& port);
// Writes the client area to <folder>/<name>-<back end> with the back end's image suffix, to be
// looked at.
void saveClient(ui::ProgramWindowPort& port, const std::filesystem::path& folder,
                const std::string& name);
// A click of the left button at a point of the client area.
void clickClient(ui::ProgramWindowPort& port, int x, int y);
// ASCII text typed into the control that has the focus.
void typeKeys(const std::string& text);
void pressEnter();

} // namespace ksb::test

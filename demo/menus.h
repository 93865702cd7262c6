// The menu tree: the main menu, the graphical and the input menus.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace twl_demo {

// A menu entry: its text and the scene it runs (nullptr: nothing to run, the
// menu comes straight back).
struct MenuEntry {
    std::string_view text;
    void (*scene)();
};

// Shows the menu over the title picture (composed on layer 2, shown on
// layer 0), moves the highlight with Up and Down (wrapping round), and
// returns the number of the entry chosen with Enter, 1 to entries.size().
int16_t run_menu(std::string_view title, std::span<const MenuEntry> entries);

// The title picture, then the menu tree until "Exit to DOS", which closes
// the library and ends in text mode.
void title_and_menus();

}  // namespace twl_demo

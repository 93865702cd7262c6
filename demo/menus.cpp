/*
 * Runs the demo from the title picture to the exit, with run_menu serving the main menu and both
 * submenus. It returns a 1-based choice, which the callers use to index the same entry table and
 * call the scene found there. Layer 1 is the clean background: each redraw copies it to layer 2,
 * adds the captions and copies the result to layer 0, so scenes must leave layer 1 intact.
 */
#include "demo/menus.h"

#include <tarnwell/tarnwell.hpp>

#include "demo/caption.h"
#include "demo/facilities.h"
#include "demo/scene_blend.h"
#include "demo/scene_clip.h"
#include "demo/scene_gouraud.h"
#include "demo/scene_joystick.h"
#include "demo/scene_keyboard.h"
#include "demo/scene_mouse.h"
#include "demo/scene_scroll.h"
#include "demo/scene_speed.h"
#include "demo/scene_sprites.h"
#include "demo/scene_text.h"
#include "demo/title.h"

namespace twl_demo {

namespace {

constexpr int16_t kPlainColour = 180, kHighlightColour = 220;

// Each submenu's last entry goes back to the main menu.
constexpr MenuEntry kGraphical[] = {
    {"Sprite Handling", scene_sprites},
    {"Scrolling & Palette", scene_scroll},
    {"Text/Font & Primitives", scene_text},
    {"Clipping", scene_clip},
    {"Blender Maps", scene_blend},
    {"Gouraud Triangles", scene_gouraud},
    {"Return to Main", nullptr},
};

constexpr MenuEntry kInput[] = {
    {"Keyboard Handler", scene_keyboard},
    {"Joystick Handler", scene_joystick},
    {"Mouse Routines", scene_mouse},
    {"Return to Main", nullptr},
};

constexpr std::string_view kMainTitle = "\x11 Main Menu \x10";
constexpr std::string_view kGraphicalTitle = "\x11 Grapical Capabilities Menu \x10";
constexpr std::string_view kInputTitle = "\x11 Input Capabilities Menu \x10";

// Declared early because kMain stores their addresses, while their bodies need submenu.
void graphical_menu();
void input_menu();

constexpr MenuEntry kMain[] = {
    {"Graphical Demos", graphical_menu},
    {"Input Demos", input_menu},
    {"Speed Tests", scene_speed},
    {"Exit to DOS", nullptr},
};

void draw_menu(std::string_view title, std::span<const MenuEntry> entries, int16_t selection) {
    TWLcopylayer(1, 2);
    caption(2, title, 50, 2, kHighlightColour);
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool selected = int16_t(i + 1) == selection;
        // Rows start at 80 and lie 15 apart, so a seventh entry lands at row 170. Style 2 also
        // makes caption centre the selected text for 9-pixel characters.
        caption(2, entries[i].text, int16_t(80 + 15 * i), selected ? 2 : 0, selected ? kHighlightColour : kPlainColour);
    }
    TWLcopylayer(2, 0);
}

// Runs the menu again and again, each time the chosen scene, until its last
// entry is chosen.
void submenu(std::string_view title, std::span<const MenuEntry> entries) {
    for (;;) {
        const int16_t choice = run_menu(title, entries);
        // The way out is known by position alone, so the returning entry must stay last in its
        // table.
        if (choice == int16_t(entries.size())) return;
        if (void (*scene)() = entries[choice - 1].scene) scene();
    }
}

void graphical_menu() { submenu(kGraphicalTitle, kGraphical); }
void input_menu() { submenu(kInputTitle, kInput); }

}  // namespace

int16_t run_menu(std::string_view title, std::span<const MenuEntry> entries) {
    const int16_t n = int16_t(entries.size());
    int16_t selection = 1;
    draw_menu(title, entries, selection);
    for (;;) {
        const std::string key = wait_key();
        // The length 2 is needed: without it the string would end at the leading zero byte and
        // never match an extended key.
        if (key == std::string("\0H", 2)) {
            --selection;
        } else if (key == std::string("\0P", 2)) {
            ++selection;
        } else if (key == "\r") {
            TWLcopylayer(1, 0);
            TWLwait(10);
            return selection;
        } else {
            continue;
        }
        // With 7 entries, Down from 7 gives 8 and wraps to 1; Up from 1 gives 0 and wraps to 7.
        if (selection > n) selection = 1;
        if (selection < 1) selection = n;
        draw_menu(title, entries, selection);
    }
}

void title_and_menus() {
    show_title();
    for (;;) {
        TWLcopylayer(1, 0);
        TWLwait(10);
        const int16_t choice = run_menu(kMainTitle, kMain);
        if (choice == int16_t(std::size(kMain))) break;  // "Exit to DOS"
        if (void (*scene)() = kMain[choice - 1].scene) scene();
    }
    TWLclose();
    TWLinittext();
}

}  // namespace twl_demo

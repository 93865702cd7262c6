/* The least an Allegro 4 program does to show a picture: start the library,
   load the BMP and its palette, and copy it to a 320x200 screen bitmap
   (a memory bitmap: no display, as a headless run has none). Built only to
   be timed by first_frame. */
#include <allegro.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc < 2 || install_allegro(SYSTEM_NONE, &errno, NULL) != 0) return 1;
    set_color_depth(8);
    PALETTE pal;
    BITMAP* picture = load_bitmap(argv[1], pal);
    BITMAP* screen_bitmap = create_bitmap(320, 200);
    if (!picture || !screen_bitmap) return 1;
    blit(picture, screen_bitmap, 0, 0, 0, 0, 320, 200);
    printf("%d\n", getpixel(screen_bitmap, 160, 100));
    return 0;
}
END_OF_MAIN()

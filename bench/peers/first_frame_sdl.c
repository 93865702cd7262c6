/* The least an SDL2 program does to show a picture without a display:
   start the library, load the BMP and copy it to a 320x200 8-bit surface.
   Built only to be timed by first_frame. */
#include <SDL.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc < 2 || SDL_Init(0) != 0) return 1;
    SDL_Surface* picture = SDL_LoadBMP(argv[1]);
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 8, SDL_PIXELFORMAT_INDEX8);
    if (!picture || !screen) return 1;
    SDL_SetPaletteColors(screen->format->palette, picture->format->palette->colors, 0, 256);
    SDL_BlitSurface(picture, NULL, screen, NULL);
    printf("%d\n", ((const Uint8*)screen->pixels)[100 * screen->pitch + 160]);
    SDL_Quit();
    return 0;
}

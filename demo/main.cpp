/*
 * Runs the demonstration through twl::run, whose result becomes the exit status.
 */
#include <tarnwell/run.hpp>

#include "demo/startup.h"

int main(int argc, char** argv) {
    return twl::run(twl_demo::program, "TWLDEMO2", argc, argv, {.data_files = {"twl.bmp", "hitech.fnt", "demo2.pal", "hand.cur"}});
}

#include <tarnwell/run.h>

#include "demo/startup.h"

int main(int argc, char** argv) { return TWLrun(twl_demo::program, "TWLDEMO2", argc, argv); }

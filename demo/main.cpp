#include "demo/startup.h"

int main(int argc, char** argv) { return twl_demo::run(argc, argv); }

// Glossmith host: process entry.
#include "ui/host_main.hpp"

int main(int argc, char** argv) { return glsm::ui::hostMain(argc, argv); }

// Glossmith host: process entry.
#include "ui/host_main.hpp"

int main(int argc, char** argv) { return glsm::ui::host_main(argc, argv); }

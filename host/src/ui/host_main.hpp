#pragma once

namespace glsm::ui {

// The process entry: decides whether this launch is the first instance, a later launch handing its
// paths over, or a plain instance, and runs the application where one is needed. Answers the exit code.
int hostMain(int argc, char** argv);

}  // namespace glsm::ui

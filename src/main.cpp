/*
 * Program entry point: hands the command line to `run` and returns its result as the exit status.
 */
#include "app_host.hpp"

int main(int argc, char** argv) { return kelvorin::host::run(argc, argv); }

#pragma once
// The native folder comparison on its own, beside `diff -rq` on the same trees.

namespace kelvorin::engine {

// Makes the trees, runs `diff -rq` and one child process per tree pair
// (`self --folder-job LEFT RIGHT`), and prints both times and peak memories.
int run_folder_bench(const char* self);
// The child: one folder session through the command table; prints one line.
int run_folder_job(const char* left, const char* right);

}  // namespace kelvorin::engine

// Every command the page may call. Each area registers its own rows.

#include "command_table.hpp"

namespace kelvorin::engine {

// Each area's function is declared here, not in a shared header, so a new area needs both a
// declaration here and a call below. Without the call its commands stay unknown to the table.
void register_release_commands(CommandTable& table);
void register_source_commands(CommandTable& table);
void register_job_commands(CommandTable& table);
void register_session_commands(CommandTable& table);
void register_git_commands(CommandTable& table);
void register_search_commands(CommandTable& table);
void register_repository_dialog_commands(CommandTable& table);
void register_folder_commands(CommandTable& table);
void register_save_commands(CommandTable& table);
void register_change_list_commands(CommandTable& table);

// The order of the calls does not affect lookup, because the table keeps its rows sorted by name.
// A name added by two areas aborts the program during this function.
void register_all_commands(CommandTable& table) {
  register_release_commands(table);
  register_source_commands(table);
  register_job_commands(table);
  register_session_commands(table);
  register_git_commands(table);
  register_search_commands(table);
  register_repository_dialog_commands(table);
  register_folder_commands(table);
  register_save_commands(table);
  register_change_list_commands(table);
}

}  // namespace kelvorin::engine

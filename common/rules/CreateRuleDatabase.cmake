# Creates the rule database DATABASE from SCHEMA with SQLITE3 when it is missing; an existing
# database (with the user's rules) is never touched. The file is readable and writable by its
# owner only: rules hold zip passwords.
if(EXISTS "${DATABASE}")
  return()
endif()
get_filename_component(folder "${DATABASE}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
set(partial "${DATABASE}.partial")
file(REMOVE "${partial}" "${partial}-journal")
file(TOUCH "${partial}")
file(CHMOD "${partial}" PERMISSIONS OWNER_READ OWNER_WRITE)
execute_process(COMMAND "${SQLITE3}" -bail "${partial}"
                INPUT_FILE "${SCHEMA}"
                RESULT_VARIABLE result
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE "${partial}")
  message(FATAL_ERROR "Could not create ${DATABASE}: ${errors}")
endif()
file(RENAME "${partial}" "${DATABASE}")
message(STATUS "Created the rule database ${DATABASE}")

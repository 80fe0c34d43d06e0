# Built-in rows: C++ generated from the checked-in data file at build time and
# compiled into rc_database. Included from database/CMakeLists.txt.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(RC_BUILTIN_ROWS_TXT "${CMAKE_SOURCE_DIR}/database/builtin/BuiltinRows.txt")
set(RC_BUILTIN_ROWS_GEN "${CMAKE_SOURCE_DIR}/tools/gen_builtin_rows.py")
set(RC_BUILTIN_ROWS_RECORDS "${CMAKE_SOURCE_DIR}/database/ContentRows.h" "${CMAKE_SOURCE_DIR}/database/AccountRows.h")
set(RC_BUILTIN_ROWS_CPP "${CMAKE_CURRENT_BINARY_DIR}/generated/BuiltinRows.cpp")
add_custom_command(
  OUTPUT "${RC_BUILTIN_ROWS_CPP}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
  COMMAND Python3::Interpreter "${RC_BUILTIN_ROWS_GEN}" --rows "${RC_BUILTIN_ROWS_TXT}"
          --records ${RC_BUILTIN_ROWS_RECORDS} --out "${RC_BUILTIN_ROWS_CPP}"
  DEPENDS "${RC_BUILTIN_ROWS_TXT}" "${RC_BUILTIN_ROWS_GEN}" ${RC_BUILTIN_ROWS_RECORDS}
  COMMENT "Generating the built-in content rows"
  VERBATIM)
target_sources(rc_database PRIVATE "${RC_BUILTIN_ROWS_CPP}")

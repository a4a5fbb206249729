# Fails when anything was made in the data home that the tests were given.
if(EXISTS "${DATA_HOME}")
  file(GLOB_RECURSE made LIST_DIRECTORIES true "${DATA_HOME}/*")
  message(FATAL_ERROR "A test touched the user's data folder (XDG_DATA_HOME=${DATA_HOME}): ${made}")
endif()
message(STATUS "The data folder was not touched.")

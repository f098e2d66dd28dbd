# Prints the product code of one installer: a name-based UUID of the
# architecture and version, so that the same version always gets the same
# code (installing it again finds it installed) and each new version a new
# one (which the older version's upgrade code then replaces).
#   cmake -DNAME="x64 1.3.0" -P product-code.cmake
# The namespace is Mirvane's own; changing it would make every version a
# stranger to the copies already installed.
if(NOT NAME)
  message(FATAL_ERROR "usage: cmake -DNAME=\"ARCH VERSION\" -P product-code.cmake")
endif()
string(UUID code NAMESPACE 8F0C3A52-6D1E-4B7A-9C25-3E41D7A0B6F9 NAME "${NAME}" TYPE SHA1 UPPER)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${code}")

# Turns resource script files into a C++ source that places them in the module's resource
# section (VT_MODULE_RESOURCES), so that the scripts stay readable files of their own.
# Run as: cmake -DNAME=symbol -DOUTPUT=file.cpp -DINPUTS=a.vtrc|b.vtrc -DVERSION=1.2.3 -P this
# @VT_VERSION_NUMBERS@ becomes "1,2,3,0" and @VT_VERSION_TEXT@ "1, 2, 3, 0" (the project's version).
foreach(required NAME OUTPUT INPUTS VERSION)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "EmbedResourceScript: ${required} is not given")
  endif()
endforeach()

string(REPLACE "." ";" parts "${VERSION}")
list(LENGTH parts count)
while(count LESS 4)
  list(APPEND parts 0)
  math(EXPR count "${count} + 1")
endwhile()
list(SUBLIST parts 0 4 parts)
list(JOIN parts "," numbers)
list(JOIN parts ", " text)

string(REPLACE "|" ";" inputs "${INPUTS}")
set(script "")
foreach(input IN LISTS inputs)
  file(READ "${input}" part)
  get_filename_component(name "${input}" NAME)
  string(APPEND script "# ${name}\n${part}")
  # Each file ends its last line, so the next file's first line stands alone.
  if(NOT part MATCHES "\n$")
    string(APPEND script "\n")
  endif()
endforeach()
string(REPLACE "@VT_VERSION_NUMBERS@" "${numbers}" script "${script}")
string(REPLACE "@VT_VERSION_TEXT@" "${text}" script "${script}")
if(script MATCHES "@VT_[A-Z_]+@")
  message(FATAL_ERROR "EmbedResourceScript: unknown placeholder ${CMAKE_MATCH_0}")
endif()
if(script MATCHES "\\)vtrc\"")
  message(FATAL_ERROR "EmbedResourceScript: a script holds the text )vtrc\" that ends the literal")
endif()

set(source "// Made by the build from the resource scripts named below; edit those, not this file.\n")
string(APPEND source "#include \"ModuleResources.h\"\n\n")
string(APPEND source "VT_MODULE_RESOURCES(${NAME}, R\"vtrc(${script})vtrc\");\n")
# Written only when it changed, so that an unchanged script compiles nothing again.
file(WRITE "${OUTPUT}.new" "${source}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

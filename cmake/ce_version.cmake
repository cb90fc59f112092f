# Version blocks of our own program files.
#
#   ce_version(target PRODUCT_VERSION 1.0.0.1 FILE_VERSION 1.0.0.1
#              [LANGUAGE 0x0404] [CODEPAGE 0x03B6]
#              [STRINGS Key Value Key Value ...])
#
# Puts the block into the ".ce_version" ELF section of the target's file, so
# that GetFileVersionInfo/VerQueryValue read it from any program file on the
# device, loaded or not. LANGUAGE and CODEPAGE make the translation
# ("\VarFileInfo\Translation", "\StringFileInfo\%04x%04x\..."); the default
# is traditional Chinese (Taiwan) in code page 950.
function(ce_version target)
  cmake_parse_arguments(V "" "PRODUCT_VERSION;FILE_VERSION;LANGUAGE;CODEPAGE" "STRINGS" ${ARGN})
  if(NOT V_PRODUCT_VERSION)
    message(FATAL_ERROR "ce_version(${target}): PRODUCT_VERSION is required")
  endif()
  if(NOT V_FILE_VERSION)
    set(V_FILE_VERSION ${V_PRODUCT_VERSION})
  endif()
  if(NOT V_LANGUAGE)
    set(V_LANGUAGE 0x0404)
  endif()
  if(NOT V_CODEPAGE)
    set(V_CODEPAGE 0x03B6)
  endif()
  set(text "CEVERSION 1\nTranslation=${V_LANGUAGE},${V_CODEPAGE}\n")
  string(APPEND text "FileVersion=${V_FILE_VERSION}\nProductVersion=${V_PRODUCT_VERSION}\n")
  list(LENGTH V_STRINGS n)
  math(EXPR odd "${n} % 2")
  if(odd)
    message(FATAL_ERROR "ce_version(${target}): STRINGS takes pairs of key and value")
  endif()
  if(n GREATER 0)
    math(EXPR last "${n} - 1")
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET V_STRINGS ${i} key)
      list(GET V_STRINGS ${j} value)
      string(APPEND text "${key}=${value}\n")
    endforeach()
  endif()
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp)
  file(GENERATE OUTPUT ${out} CONTENT
"// Made by ce_version() from the build description.
__attribute__((section(\".ce_version\"), used, aligned(1)))
static const unsigned char ce_version_block[] = {${bytes}0x00};
")
  target_sources(${target} PRIVATE ${out})
endfunction()

# cmake -DINPUT=page.1 -DOUTPUT=out.1 -P escape-man-page.cmake
#
# Writes a UTF-8 manual page with every non-ASCII character as a groff \[uXXXX] escape. groff reads its
# input as Latin-1 unless preconv runs first; man does that, a plain `groff -man` does not, and would
# warn about (and drop) every byte of Chinese text. The escaped page renders the same either way.
if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DINPUT=page.1 -DOUTPUT=out.1 -P escape-man-page.cmake")
endif()
file(READ "${INPUT}" hex HEX)
string(TOLOWER "${hex}" hex)

# One token per character: a byte below 0x80, or a lead byte and its continuation bytes.
set(cont "[89ab][0-9a-f]")
string(REGEX MATCHALL "[0-7][0-9a-f]|[cd][0-9a-f]${cont}|e[0-9a-f]${cont}${cont}|f[0-4]${cont}${cont}${cont}"
       chars "${hex}")
string(REPLACE ";" "" matched "${chars}")
if(NOT matched STREQUAL hex)
  message(FATAL_ERROR "${INPUT}: not valid UTF-8")
endif()

set(text "")
foreach(char IN LISTS chars)
  string(LENGTH "${char}" length)
  if(length EQUAL 2)
    math(EXPR code "0x${char}")
    string(ASCII ${code} ascii)
    string(APPEND text "${ascii}")
    continue()
  endif()
  # Keep the payload bits of each byte: 5, 4 or 3 of the lead byte, 6 of each continuation byte.
  string(SUBSTRING "${char}" 0 2 lead)
  math(EXPR code "0x${lead} & (0x7f >> (${length} / 2))")
  math(EXPR last "${length} - 2")
  foreach(at RANGE 2 ${last} 2)
    string(SUBSTRING "${char}" ${at} 2 byte)
    math(EXPR code "(${code} << 6) | (0x${byte} & 0x3f)")
  endforeach()
  math(EXPR code "${code}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${code}" 2 -1 code)
  string(TOUPPER "${code}" code)
  string(LENGTH "${code}" digits)
  while(digits LESS 4)
    string(PREPEND code "0")
    math(EXPR digits "${digits} + 1")
  endwhile()
  string(APPEND text "\\[u${code}]")
endforeach()
file(WRITE "${OUTPUT}" "${text}")

# SPDX-License-Identifier: LGPL-2.1-or-later
# A manual page as plain UTF-8 text with CR LF line ends, for the Windows zip:
#   cmake -DGROFF=groff -DPAGE=tramuta.1 -DTEXT=tramuta-manuale.txt -P text_page.cmake
execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou ${PAGE}
                OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")

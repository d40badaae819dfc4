# Writes the gzipped manual page PAGE of PROGRAM, installed as NAME, from its
# --help on standard output. Run by manual_pages.cmake:
#   cmake -DHELP2MAN=... -DPROGRAM=... -DNAME=... -DPURPOSE=... -DVERSION=...
#         -DEPOCH=... -DPAGE=... -P manual_page.cmake
get_filename_component(folder ${PAGE} DIRECTORY)
get_filename_component(built ${PROGRAM} NAME)
# help2man names the page after the file it runs: a link under the installed name.
set(link ${folder}/links/${NAME})
file(MAKE_DIRECTORY ${folder}/links)
file(REMOVE ${link})
file(CREATE_LINK ${PROGRAM} ${link} SYMBOLIC)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH}
          ${HELP2MAN} --no-info --version-string=${VERSION}
          --source="fusion-tracker ${VERSION}" --name=${PURPOSE} ${link}
  OUTPUT_VARIABLE page COMMAND_ERROR_IS_FATAL ANY)
# The program's usage line names it as the build does.
string(REPLACE "-" "\\-" builtInPage "${built}")
string(REPLACE "-" "\\-" nameInPage "${NAME}")
string(REPLACE "usage: ${builtInPage} " "usage: ${nameInPage} " page "${page}")
set(unzipped ${folder}/${NAME}.1)
file(WRITE ${unzipped} "${page}")
execute_process(COMMAND gzip -9nf ${unzipped} COMMAND_ERROR_IS_FATAL ANY)

# A manual page per installed program, made by help2man from its --help and
# dated by the release's entry in the changelog, so that the same sources give
# the same pages. Built with everything; installed with the programs.
# Builds with sanitizers or for fuzzing are never installed: their programs
# are not run for pages.
if(TRACKER_SANITIZE OR TRACKER_BUILD_FUZZ)
  return()
endif()
find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
  message(STATUS "help2man not found: the programs get no manual pages (tools/setup.sh installs it)")
  return()
endif()

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- [^>]*>  " "" releaseDate "${trailer}")
execute_process(COMMAND date -d "${releaseDate}" +%s OUTPUT_VARIABLE releaseEpoch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# What each program does, for the page's NAME line.
set(purpose_tracker "track one object through a sequence under a benchmark's file exchange or TraX")
set(purpose_track-video "track one object through a video, a folder of images or a glob of them")
set(purpose_component-tracker "run one of the tracker's components alone under the file exchange")
set(purpose_peer-tracker "run one of OpenCV's trackers under the file exchange")
set(purpose_make-sequence "write a synthetic sequence in the VOT format")
set(purpose_score-sequence "print the mean overlap of a tracker's regions with the ground truth")
set(purpose_visualise-sequence "draw the regions of trackers over a sequence into a video and a contact sheet")

set(pages)
set(programs ${TRACKER_PROGRAMS})
while(programs)
  list(POP_FRONT programs target name)
  set(page ${CMAKE_BINARY_DIR}/man/${name}.1.gz)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN} -DPROGRAM=$<TARGET_FILE:${target}>
            -DNAME=${name} -DPURPOSE=${purpose_${target}} -DVERSION=${PROJECT_VERSION}
            -DEPOCH=${releaseEpoch} -DPAGE=${page} -P ${CMAKE_CURRENT_LIST_DIR}/manual_page.cmake
    DEPENDS ${target} ${CMAKE_CURRENT_LIST_DIR}/manual_page.cmake
    COMMENT "Manual page of ${name}"
    VERBATIM)
  list(APPEND pages ${page})
endwhile()
add_custom_target(manual-pages ALL DEPENDS ${pages})
install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)

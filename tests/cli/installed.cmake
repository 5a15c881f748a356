# The installed game and server: `cmake --install` into a prefix, then both run from there,
# started from another folder, and find their resources and content under share/solvane.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/elsewhere)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
foreach(file bin/solvane bin/solvane-server share/applications/solvane.desktop share/icons/hicolor/256x256/apps/solvane.png
             share/icons/hicolor/scalable/apps/solvane.svg share/solvane/resources/Images/bg/1.jpg share/solvane/server-content/story.json)
  if(NOT EXISTS ${WORK}/prefix/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND ${WORK}/prefix/bin/solvane --version OUTPUT_VARIABLE version RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT version MATCHES "^solvane [0-9]+\\.[0-9]+\\.[0-9]+"
   OR NOT version MATCHES "resources: ${WORK}/prefix/share/solvane/resources"
   OR NOT version MATCHES "server content: ${WORK}/prefix/share/solvane/server-content")
  message(FATAL_ERROR "--version: ${rc} ${version}")
endif()
execute_process(COMMAND ${WORK}/prefix/bin/solvane --headless --seconds 3 --screenshot ${WORK}/start.png
                        --documents ${WORK}/docs --temporary ${WORK}/tmp
                WORKING_DIRECTORY ${WORK}/elsewhere RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/start.png)
  message(FATAL_ERROR "the installed game did not run: ${rc}")
endif()

# The server started without --content takes the installed content (it stops at the time-out).
execute_process(COMMAND ${WORK}/prefix/bin/solvane-server --db ${WORK}/users.db --listen 127.0.0.1:0
                WORKING_DIRECTORY ${WORK}/elsewhere TIMEOUT 2 ERROR_VARIABLE said)
if(NOT said MATCHES "listening on")
  message(FATAL_ERROR "the installed server did not start: ${said}")
endif()

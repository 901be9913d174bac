# The Windows test programs run under wine, each through the wrapper
# wine-run.sh (CMAKE_CROSSCOMPILING_EMULATOR), in a prefix inside the build
# folder. The prefix is made once, by the test fixture named in
# BEVEL_WINE_FIXTURE, before the tests run side by side.
find_program(BEVEL_WINE wine)
find_program(BEVEL_WINESERVER wineserver)
if(NOT BEVEL_WINE OR NOT BEVEL_WINESERVER)
  message(WARNING "wine was not found: the Windows tests cannot run "
                  "(tools/setup.sh installs it)")
endif()

set(BEVEL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(BEVEL_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${BEVEL_WINE_RUN}
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
               GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BEVEL_WINE_RUN})
set(BEVEL_WINE_FIXTURE bevel_wine_prefix)

# The test that makes the prefix; every test made by bevel_add_test requires
# it. Called once, from the Windows tests' folder.
function(bevel_add_wine_prefix_fixture)
  add_test(NAME ${BEVEL_WINE_FIXTURE}
           COMMAND ${BEVEL_WINE_RUN} --init-prefix)
  set_tests_properties(${BEVEL_WINE_FIXTURE} PROPERTIES
                       FIXTURES_SETUP ${BEVEL_WINE_FIXTURE}
                       TIMEOUT 300)
endfunction()

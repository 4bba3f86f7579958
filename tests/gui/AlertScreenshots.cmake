# Pictures of the alert dialog at 96 and 144 dpi for people to look at, taken in a wine prefix of
# their own (the DPI is a per-prefix setting that wine reads at process start) and on a display of
# their own, so that no other test's window takes their focus.
if(TARGET gui_tests)
    add_test(NAME gui_alert_screenshots
        COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" bash ${CMAKE_CURRENT_SOURCE_DIR}/gui/alert-screenshots $<TARGET_FILE:gui_tests>
            ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}/cmake/wine-run)
    set_tests_properties(gui_alert_screenshots PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED wine)
endif()

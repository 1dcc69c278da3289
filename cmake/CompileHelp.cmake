# qs_compile_help(TARGET SOURCE OUTPUT): a target of the build that compiles
# the help source SOURCE into OUTPUT with the qsmake just built. qsmake runs
# quiet (no title box, so it waits for no key) and strict: a warning fails
# the build as a fault does. Its report is shown only when it fails; the
# warnings go to standard error, into the build's own output.
function(qs_compile_help target source output)
  get_filename_component(log ${output} NAME_WE)
  set(log ${CMAKE_CURRENT_BINARY_DIR}/${log}.log)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "$<TARGET_FILE:qsmake> -q --strict '${source}' '${output}' < /dev/null > '${log}' || { cat '${log}'; exit 1; }"
    DEPENDS qsmake ${source}
    COMMENT "Compiling ${source}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

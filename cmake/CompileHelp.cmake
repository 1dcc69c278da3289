# qs_compile_help(TARGET SOURCE OUTPUT): a target of the build that compiles
# the help source SOURCE into OUTPUT with the qsmake just built. qsmake runs
# with no terminal attached, so that its title box waits for no key; its
# report is shown only when the source has faults.
function(qs_compile_help target source output)
  get_filename_component(log ${output} NAME_WE)
  set(log ${CMAKE_CURRENT_BINARY_DIR}/${log}.log)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "$<TARGET_FILE:qsmake> '${source}' '${output}' < /dev/null > '${log}' || { cat '${log}'; exit 1; }"
    DEPENDS qsmake ${source}
    COMMENT "Compiling ${source}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# quor_link_qt_first(<executable>)
#   Records Qt's libraries and the C++ runtime first among the executable's needed libraries.
#   The dynamic loader looks every symbol up in that order, at start and at each first call, and
#   most of the application's lookups end in these; listed last (after the thirty or so
#   libraries the features bring), each lookup first passes all the others.
function(quor_link_qt_first target)
  set(first "")
  foreach(qt IN ITEMS Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick)
    list(APPEND first "$<TARGET_LINKER_FILE:${qt}>")
  endforeach()
  target_link_options(${target} BEFORE PRIVATE "LINKER:--push-state,--no-as-needed" ${first}
                      -lstdc++ "LINKER:--pop-state")
endfunction()

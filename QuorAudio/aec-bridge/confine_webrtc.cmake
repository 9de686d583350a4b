# cmake -DLINKER= -DNM= -DOBJCOPY= -DOBJECTS= -DARCHIVE= -DOUTPUT= -P confine_webrtc.cmake
# Links the bridge's objects with the WebRTC archive into one relocatable object (only the archive
# members the bridge needs), then makes every symbol local but the bridge's functions quor::aec3_*.
execute_process(COMMAND ${LINKER} -r -o ${OUTPUT}.linked ${OBJECTS} ${ARCHIVE}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${NM} -g --defined-only --format=just-symbols ${OUTPUT}.linked
                OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "_ZN4quor[0-9]+aec3_[a-z_]+E[A-Za-z0-9_]*" keep "${symbols}")
list(LENGTH keep count)
if(NOT count EQUAL 7)
  message(FATAL_ERROR "expected the bridge's seven functions, found ${count}: ${keep}")
endif()
list(JOIN keep "\n" lines)
file(WRITE ${OUTPUT}.keep "${lines}\n")

# objcopy cannot make GNU-unique symbols (static members and locals of inline code) local; they
# take a name of the bridge's own instead, so they meet no other definition.
execute_process(COMMAND ${NM} --defined-only --format=posix ${OUTPUT}.linked
                OUTPUT_VARIABLE table COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+ u [^\n]+" unique "${table}")
set(renames "")
foreach(line IN LISTS unique)
  string(REGEX REPLACE " u .*" "" name "${line}")
  string(APPEND renames "${name} quor_aec3_private.${name}\n")
endforeach()
file(WRITE ${OUTPUT}.rename "${renames}")

# Without section groups the final link cannot fold WebRTC's copies of inline functions with the
# rest of the program's: each side keeps its own, and the local ones stay local.
execute_process(COMMAND ${OBJCOPY} --remove-section=.group --keep-global-symbols=${OUTPUT}.keep
                        --redefine-syms=${OUTPUT}.rename ${OUTPUT}.linked ${OUTPUT}
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${OUTPUT}.linked)

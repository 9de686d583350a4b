# Plays the bundled recording and checks the exit code and the landmarks of its output.
execute_process(COMMAND ${TOOL} - --target vi --interval-ms 0
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
                TIMEOUT 50)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "quor-replay exited with ${result}\n${errors}\n${output}")
endif()

set(expected
  "{\"type\":\"sessionStarted\",\"value\":1}"
  "{\"type\":\"state\",\"value\":\"preparing\"}"
  "{\"type\":\"state\",\"value\":\"connecting\"}"
  "{\"type\":\"state\",\"value\":\"live\"}"
  "{\"type\":\"serverSession\",\"value\":\"replay\"}"
  "{\"type\":\"committed\",\"value\":"
  "{\"type\":\"state\",\"value\":\"ended\",\"detail\":\"user\"}")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing in the output: ${line}\n${output}")
  endif()
endforeach()

# Every line is one JSON object with a type.
string(REPLACE "\n" ";" lines "${output}")
foreach(line IN LISTS lines)
  if(NOT line STREQUAL "" AND NOT line MATCHES "^{\"type\":\"[a-zA-Z]+\",\"value\":")
    message(FATAL_ERROR "not an update line: ${line}")
  endif()
endforeach()

# The transcript view prints the committed lines and their translations as text.
execute_process(COMMAND ${TOOL} --transcript
                RESULT_VARIABLE result OUTPUT_VARIABLE transcript ERROR_VARIABLE errors
                TIMEOUT 50)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "quor-replay --transcript exited with ${result}\n${errors}")
endif()
foreach(line IN ITEMS "[0:00] 1 (en) Good morning, thanks for joining the call."
                      "(vi) Chào buổi sáng, cảm ơn chị đã tham gia cuộc gọi.")
  string(FIND "${transcript}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing in the transcript: ${line}\n${transcript}")
  endif()
endforeach()
